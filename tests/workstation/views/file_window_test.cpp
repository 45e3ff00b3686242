// The file selection window: its scans, lists, drive changes and accepted names.
#include <csignal>
#include <cstring>
#include <fstream>

#include "file_bench.h"
#include "kit/storage.h"
#include "kit/window_manager.h"
#include "views/file_lists.h"

using namespace filetest;
using namespace kit;

namespace {

// The parts of a directory entry that the tests compare, as a value that can be written in braces.
// The depth is 1 for the drive's row and grows by one with each level.
struct Row {
    std::string name;
    int depth;
    int kind;
};

// The entries belong to the service and their number to the list, so both have to come from the
// same scan.
std::vector<Row> dirEntries(DIRECTORY_SERVICE& ds, DialogList& list) {
    std::vector<Row> out;
    for (int i = 0; i < list.entryCount; ++i) {
        auto* e = ds.directoryEntries[i];
        out.push_back({e->entryName, e->depth, e->entryKind});
    }
    return out;
}

// Lets EXPECT_EQ compare whole vectors, so the order of the rows counts as well as their contents.
bool operator==(const Row& a, const Row& b) {
    return a.name == b.name && a.depth == b.depth && a.kind == b.kind;
}

// Used by the test library to print rows that differ. It stands in the same namespace as Row so
// that it is found by argument lookup.
std::ostream& operator<<(std::ostream& o, const Row& r) {
    return o << r.name << "/" << r.depth << "/" << r.kind;
}

// ENTER on a row: what its user function queues.
std::vector<KitEvent> chooseRow(FileBench& b, DialogList& list, int row) {
    // The events go into the event queue and callers fetch them with queued(); the returned vector
    // is empty. The row is first made current in its list and then gets the key, and both steps
    // can queue events.
    KitEvent enter(DEVICE_KEYBOARD, key::ENTER);
    list.addObject(list.fields()[static_cast<std::size_t>(row)]);
    list.fields()[static_cast<std::size_t>(row)]->handleEvent(enter);
    (void)b;
    return {};
}

} // namespace

using FileWindow = FileBench;

TEST_F(FileWindow, TheDirectoryChainAtARootAndTwoLevelsDown) {
    DIRECTORY_SERVICE& s = ds();
    EXPECT_STREQ(s.startDirPath, "C:\\");
    EXPECT_EQ(dirEntries(s, dirList()),
              (std::vector<Row>{
                  {"C:", 1, ENTRY_CURRENT}, {"alpha", 2, ENTRY_CHILD}, {"data", 2, ENTRY_CHILD}}))
        << "no . or .. at a root; subdirectories sorted";
    chooseRow(*this, dirList(), 0);
    auto q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, FD_DIRECTORY);
    EXPECT_STREQ(q[0].text(), "C:\\") << "the drive's row sends its root";

    // Moves the process's current directory while the window still shows the root, so the event
    // without data has something it could wrongly pick up.
    ASSERT_EQ(changeDirectory("c:\\data\\deep"), 0);
    s.handleEvent(KitEvent(FD_DIRECTORY)); // no data: nothing happens
    KitEvent into(FD_DIRECTORY);
    into.setText("\\data\\deep");
    s.handleEvent(into);
    // On the way down each level above is a parent and the last one is current. Deep is still
    // empty, so no child rows follow.
    EXPECT_EQ(dirEntries(s, dirList()),
              (std::vector<Row>{
                  {"C:", 1, ENTRY_PARENT}, {"Data", 2, ENTRY_PARENT}, {"Deep", 3, ENTRY_CURRENT}}));
    drive->write("Data/Deep/x.47t", "x");
    std::filesystem::create_directories(drive->path() / "Data/Deep/Sub");
    // The file and the directory were made outside the window, so the lists know of them after a
    // new scan.
    s.handleEvent(KitEvent(FD_REFRESH));
    ASSERT_EQ(dirList().entryCount, 4);
    // A child is listed in lower case, while the chain above it keeps "Data" and "Deep" as they
    // are on the disk.
    EXPECT_EQ(dirEntries(s, dirList())[3], (Row{"sub", 4, ENTRY_CHILD}));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"x.47t"})) << "trend type first";
    chooseRow(*this, dirList(), 1);
    q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_STREQ(q[0].text(), "C:\\Data") << "no trailing backslash below the root";
    // The queued event is handed to the window by hand, as no loop is running that would deliver
    // it.
    s.handleEvent(q[0]);
    EXPECT_STREQ(s.currentDirPath, "C:\\Data");
    // A child row sends its name relative to the current directory.
    chooseRow(*this, dirList(), 2);
    q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_STREQ(q[0].text(), "deep");
}

TEST_F(FileWindow, FilesAreSortedAndFilteredByThePattern) {
    DIRECTORY_SERVICE& s = ds();
    // The window starts with the trend type, so two of the six files are listed.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "zeta.47t"}));
    s.fillFileList("*.*");
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "b.47s", "c.47c", "notes.txt",
                                                     "old.pcx", "zeta.47t"}))
        << "*.* needs a dot; sorted without regard to case";
    // Six names match, but the list makes row objects just for what it can show.
    EXPECT_EQ(rows(fileList()).size(), 5u) << "a text display shows 5 file rows";
    EXPECT_EQ(fileList().rowCount, 5);
    EXPECT_EQ(dirList().rowCount, 5);

    // A directory entry that DOS marks read-only counts as a file.
    FindState state;
    state.findKind = KIND_FILE;
    // The find block is filled in by hand, as if DOS had just found such an entry. The read-only
    // bit decides here, although the directory bit is set too.
    state.dosFindBlock.ff_attrib = dos::FA_DIREC | dos::FA_RDONLY;
    std::strcpy(state.dosFindBlock.ff_name, "RODIR");
    ASSERT_EQ(findNext(state), 0);
    EXPECT_EQ(state.findKind, KIND_FILE);
    EXPECT_STREQ(state.foundName, "rodir");
    EXPECT_TRUE(patternMatches("*.4?t", "a.47t"));
    // The pattern has to cover the whole name, so the extra "x" is enough to refuse it.
    EXPECT_FALSE(patternMatches("*.47t", "a.47tx"));
    // "*" also matches nothing at all.
    EXPECT_TRUE(patternMatches("a*", "a"));
    EXPECT_LT(compareNames("Apple", "banana"), 0);
    EXPECT_EQ(compareNames("ABC", "abc"), 0);
}

TEST_F(FileWindow, RowCountsFollowTheDisplay) {
    DIRECTORY_SERVICE& s = ds();
    // Each entry gives a graphics mode and the rows expected in the directory list and in the file
    // list.
    for (auto [mode, dirRows, fileRows] : {std::tuple{3, 6, 5}, {4, 5, 7}}) {
        // Building the display is enough to make it the current one; the two fills below then take
        // their row counts from it.
        auto g = std::make_unique<GraphicsDisplay>(MemoryBackend::graphics(mode));
        s.fillDirectoryList();
        s.fillFileList("*.*");
        EXPECT_EQ(dirList().rowCount, dirRows) << mode;
        EXPECT_EQ(fileList().rowCount, fileRows) << mode;
        // Six files match, so mode 3 fills its 5 rows while mode 4 has 7 rows and just 6 objects.
        EXPECT_EQ(static_cast<int>(fileList().fields().size()), std::min(6, fileRows)) << mode;
        // Puts the fixture's display back before g is destroyed at the end of the round, so that
        // the kit is not left with a dead one.
        setDisplay(display);
    }
}

TEST_F(FileWindow, DriveButtonsShowTheKindOfEachDrive) {
    mapDrive('A', "a");
    fs::path net = mapDrive('N', "n");
    fs::path tables = drive->path() / "tables";
    fs::create_directories(tables);
    // The stream is a temporary, so the file is complete and closed when the statement ends. The
    // cifs line is mounted on N:'s directory, which is what makes that drive a network drive.
    std::ofstream(tables / "mountinfo")
        << "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
        << "40 22 0:40 / " << net.string() << " rw - cifs //srv/share rw\n";
    dos::seams().hostTables = {(tables / "mountinfo").c_str(), (tables / "none").c_str()};
    UI_STORAGE* st = defaultStorage();
    auto* list = dynamic_cast<UIW_WINDOW*>(child(FIELD_DRIVE_LIST));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (auto* b : list->fields()) {
        names.push_back(text(b));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a:", "c:", "n:"}));
    // Drives are numbered from 0 for A:, so C: is 2 and N: is 13.
    auto bitmapOf = [&](int drive) {
        return dynamic_cast<UIW_BUTTON*>(child(driveButtonId(drive)))->bitmap;
    };
    EXPECT_EQ(bitmapOf(0), st->bitmap("softDrive"));
    EXPECT_EQ(bitmapOf(2), st->bitmap("hardDrive"));
    EXPECT_EQ(bitmapOf(13), st->bitmap("networkDrive"));
    EXPECT_EQ(list->current(), child(driveButtonId(2))) << "the current drive's button";
    EXPECT_NE(dos::criticalErrorHandler(), nullptr) << "installed by the first drive test";
    // With this answer the failed disk access returns an error to its caller instead of waiting
    // for the user.
    EXPECT_EQ(dos::criticalErrorHandler()(0, 5), dos::CRITICAL_FAIL);
}

TEST_F(FileWindow, ADriveThatCannotBeReadShowsDriveErrorUntilRetryOrCancel) {
    fs::path floppy = mapDrive('A', "a");
    DIRECTORY_SERVICE& s = ds();
    auto* list = dynamic_cast<UIW_WINDOW*>(child(FIELD_DRIVE_LIST));
    // The drive stays mapped while its directory is gone, which acts like a floppy drive without a
    // disk.
    fs::remove(floppy); // no disk
    std::string shown;
    // handleEvent does not return until the error window is closed, so its text can be read just
    // from this hook, while the window waits for input.
    backend->onInput = [&](const InputEvent&) {
        if (UIW_WINDOW* f = frontWindow(); f != nullptr && f != &s && f != main) {
            if (auto* t = static_cast<UI_WINDOW_OBJECT*>(
                    f->handleRequest(REQ_FIND_BY_NUMBER, nullptr, 6))) {
                shown = text(t);
            }
        }
    };
    // Cancel: the previous drive stays current, and the drive list shows it.
    apptest::pushKeys(*screen, {key::ESC});
    KitEvent a(FD_DRIVE);
    a.setText("a:");
    s.handleEvent(a);
    EXPECT_EQ(shown, "The specified drive \"a\" cannot be read.");
    EXPECT_EQ(currentDosDrive(), 2);
    EXPECT_EQ(list->current(), child(driveButtonId(2)));
    // The one window left is the main window; the file window is used here without being added to
    // the manager.
    EXPECT_EQ(windowCount(), 1u) << "the error window is gone";
    // Retry fails while the disk is out, then works once it is back.
    pc::clearPortLog();
    // The first ENTER retries while the directory is still missing. The hook puts it back at the
    // second press, so that retry succeeds.
    apptest::pushKeys(*screen, {key::ENTER, key::ENTER});
    int presses = 0;
    backend->onInput = [&](const InputEvent&) {
        if (++presses == 2) {
            fs::create_directories(floppy);
        }
    };
    s.handleEvent(a);
    // The window sounds one tone when it opens and one for the retry that fails; the successful
    // retry adds none.
    EXPECT_EQ(apptest::tonesFromPortLog(), (std::vector<int>{200, 200})) << "open, failed retry";
    EXPECT_EQ(currentDosDrive(), 0);
    EXPECT_STREQ(s.currentDirPath, "A:\\");
    EXPECT_EQ(windowCount(), 1u);
    // The hook refers to local variables, so it is taken out before they go out of scope.
    backend->onInput = nullptr;
}

TEST_F(FileWindow, TheDriveFieldShowsTheCurrentDriveAfterARefusedChoice) {
    fs::path floppy = mapDrive('A', "a");
    DIRECTORY_SERVICE& s = ds();
    // Added to the manager here because the test reads the drawn screen; it therefore counts as a
    // second window below.
    windowManager->addWindow(&s);
    auto* combo = child(FIELD_DRIVE_LIST);
    ASSERT_NE(combo, nullptr);
    auto field = [&] {
        const Region& r = combo->screen;
        // Cuts the field's own columns out of its screen line, so that a drive letter elsewhere on
        // the line cannot match.
        return screen->textLine(r.top).substr(static_cast<std::size_t>(r.left),
                                              static_cast<std::size_t>(r.width()));
    };
    ASSERT_NE(field().find("c:"), std::string::npos) << field();
    fs::remove(floppy); // no disk
    // The user opens the drive list, chooses a: and cancels the drive error.
    for (int k : {key::ENTER, key::UP, key::ENTER}) {
        // These keys go straight to the field: ENTER opens its list, UP moves from c: to a:, and
        // ENTER chooses it.
        combo->handleEvent(KitEvent(DEVICE_KEYBOARD, static_cast<std::uint16_t>(k)));
    }
    // This key goes in as screen input, where the error window's own loop finds it once the pump
    // delivers the choice.
    apptest::pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_EQ(currentDosDrive(), 2);
    EXPECT_EQ(windowCount(), 2u) << "the error window is gone";
    EXPECT_EQ(text(combo), "c:");
    // The text held by the field is not enough: the drawn line must have lost the refused drive as
    // well.
    EXPECT_EQ(field().find("a:"), std::string::npos) << field();
    EXPECT_NE(field().find("c:"), std::string::npos) << field();
    windowManager->removeWindow(&s);
}

TEST_F(FileWindow, ATerminationSignalEndsTheDriveErrorWindowAsACancel) {
    fs::path floppy = mapDrive('A', "a");
    DIRECTORY_SERVICE& s = ds();
    fs::remove(floppy);
    bool raised = false;
    backend->onInput = [&](const InputEvent&) {
        // The hook runs on every input, and the signal is to come just once.
        if (!raised) {
            raised = true;
            std::raise(SIGTERM);
        }
    };
    apptest::pushKeys(*screen, {key::F1}); // some input, so that the hook runs
    KitEvent a(FD_DRIVE);
    a.setText("a:");
    s.handleEvent(a); // returns instead of taking EV_TERMINATE for ever
    backend->onInput = nullptr;
    EXPECT_TRUE(raised);
    EXPECT_EQ(currentDosDrive(), 2) << "as a cancel";
    KitEvent next;
    // The request to end the program must still be in the queue after the window has closed, or
    // the main loop would not learn of it.
    ASSERT_EQ(eventManager->getEvent(next, Q_NO_WAIT), 0);
    EXPECT_TRUE(next.type == EV_EXIT || next.type == EV_TERMINATE) << next.type;
}

TEST_F(FileWindow, AcceptedNamesChangeDrivesAndDirectoriesOrBuildThePath) {
    mapDrive('A', "a");
    DIRECTORY_SERVICE& s = ds();
    UI_WINDOW_OBJECT* current = child(FIELD_CURRENT_DIR);
    chooseType(TYPE_TREND);
    // The rows build on each other: "a:" changes the drive, "C:\" comes back, "data" goes down and
    // ".." up again. Each one starts in the directory its predecessor left, so their order
    // matters.
    struct Case {
        const char* typed;
        const char* dir;      // currentDirPath afterwards
        // A bare name is completed at once, "trend1" to "C:\trend1.47t". A name with a path but no
        // drive just gets the drive, so "\data\x" becomes "C:\data\x".
        const char* fullPath; // "" when the owner is not called
        // The field keeps the blanks that were typed but shows the name in lower case.
        const char* field;    // the name field afterwards
    } cases[] = {
        {"a:", "A:\\", "", "a:"},
        {"  C:\\  ", "C:\\", "", "  c:\\  "},
        {"data", "C:\\Data", "", "data"},
        {"..", "C:\\", "", ".."},
        {"DATA\\", "C:\\Data", "", "data\\"},
        {"\\", "C:\\", "", "\\"},
        {"trend1", "C:\\", "C:\\trend1.47t", "trend1"},
        {"\\data\\x", "C:\\", "C:\\data\\x", "\\data\\x"},
        {"c:\\data\\y.47s", "C:\\", "c:\\data\\y.47s", "c:\\data\\y.47s"},
        {"   ", "C:\\", "", "   "},
    };
    for (const auto& c : cases) {
        // Emptied so that a path from an earlier row cannot pass for a new one.
        s.fullPath[0] = '\0';
        accept(c.typed);
        EXPECT_STREQ(s.currentDirPath, c.dir) << c.typed;
        EXPECT_STREQ(s.fullPath, c.fullPath) << c.typed;
        EXPECT_EQ(text(child(FIELD_FILE_NAME)), c.field) << c.typed;
        EXPECT_EQ(text(current), c.dir) << c.typed;
    }
    char path[FD_TEXT_SIZE], name[FD_TEXT_SIZE];
    accept("c:\\data\\x");
    s.getSelection(path, name);
    EXPECT_STREQ(path, "c:\\data\\x.47t") << "the type's extension on a name without one";
    EXPECT_STREQ(name, "x.47t");
    // Changes into C:\Data, so the bare name accepted next is placed there.
    accept("data");
    accept("Log");
    s.getSelection(path, name);
    EXPECT_STREQ(path, "c:\\data\\log.47t");
    EXPECT_STREQ(name, "log.47t");
    // "*.*" as the type gives ".*", which the owner rejects as a kind.
    chooseType(TYPE_ALL);
    accept("plain");
    s.getSelection(path, name);
    EXPECT_STREQ(path, "c:\\data\\plain.*");
}

TEST_F(FileWindow, PatternsFilterAndStayAcrossChangesByTheLists) {
    DIRECTORY_SERVICE& s = ds();
    chooseType(TYPE_TREND);
    accept("*.47?");
    // "?" stands for one character: the three kinds of data file match, while notes.txt and
    // old.pcx do not.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "b.47s", "c.47c", "zeta.47t"}));
    EXPECT_STREQ(s.fileFilter, "*.47?");
    // A change by the list keeps the pattern; a typed directory shows the type's files.
    drive->write("Data/s.47s", "");
    KitEvent into(FD_DIRECTORY);
    into.setText("data");
    // Both files match the kept "*.47?"; under the type's own "*.47t" s.47s would be missing.
    s.handleEvent(into);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"s.47s", "t1.47t"}));
    accept("..");
    // Back in the root, b.47s and c.47c are left out, which shows that the typed directory dropped
    // the earlier pattern.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "zeta.47t"}));
    // A pattern with a directory part enters that directory first.
    accept("data\\*.47s");
    EXPECT_STREQ(s.currentDirPath, "C:\\Data");
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"s.47s"}));
    accept("c:\\nowhere\\*.*");
    EXPECT_EQ(frontMessage(), "c:\\nowhere is not a valid file or directory.");
    closeFront();
    EXPECT_STREQ(s.currentDirPath, "C:\\Data") << "a missing directory part: the current one";
    // The pattern part still takes effect in the directory that stays current: "*.*" brings t1.47t
    // back beside s.47s.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"s.47s", "t1.47t"}));
    // Choosing a type replaces the pattern.
    s.handleEvent(KitEvent(FD_FILTER));
    EXPECT_STREQ(s.fileFilter, "*.47t");
    EXPECT_EQ(text(child(FIELD_FILE_NAME)), "*.47t");
}

TEST_F(FileWindow, ADirectoryThatCannotBeEnteredIsSaidAndTheListsShowTheDisk) {
    DIRECTORY_SERVICE& s = ds();
    // Sends what a row of the directory list sends, without needing a row of that name to exist.
    auto enter = [&](const char* dir) {
        KitEvent into(FD_DIRECTORY);
        into.setText(dir);
        s.handleEvent(into);
    };
    // Returns the front message and closes it, so each check starts without the previous message.
    // With no message open it returns an empty text and closes nothing.
    auto said = [&] {
        std::string m = frontMessage();
        if (!m.empty()) {
            closeFront();
        }
        return m;
    };
    // A loop of links, typed as a pattern's directory and chosen as a row.
    fs::create_symlink("loop", drive->path() / "loop");
    accept("loop\\*.47t");
    EXPECT_EQ(said(), "C:\\loop is not a valid file or directory.");
    EXPECT_STREQ(s.currentDirPath, "C:\\");
    enter("loop");
    EXPECT_EQ(said(), "C:\\loop is not a valid file or directory.");
    EXPECT_EQ(windowCount(), 1u);

    // A directory deleted while the window shows it in its list.
    enter("data");
    ASSERT_STREQ(s.currentDirPath, "C:\\Data");
    // The rows are C:, Data and Deep.
    ASSERT_EQ(dirList().entryCount, 3);
    fs::remove_all(drive->path() / "Data" / "Deep");
    enter("deep");
    EXPECT_EQ(said(), "C:\\Data\\deep is not a valid file or directory.");
    // The failed change must also rescan the lists: Deep is gone from them, and Data is still
    // current.
    EXPECT_EQ(dirEntries(s, dirList()),
              (std::vector<Row>{{"C:", 1, ENTRY_PARENT}, {"Data", 2, ENTRY_CURRENT}}));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"t1.47t"}));

    // The shown directory itself deleted: the nearest one above it that is there.
    fs::create_directories(drive->path() / "Data" / "Deep");
    enter("deep");
    ASSERT_STREQ(s.currentDirPath, "C:\\Data\\Deep");
    fs::remove_all(drive->path() / "Data");
    enter("C:\\Data");
    EXPECT_EQ(said(), "C:\\Data is not a valid file or directory.");
    // C:\Data\Deep and C:\Data are both gone, so going up from the shown directory ends at the
    // root.
    EXPECT_STREQ(s.currentDirPath, "C:\\");
    EXPECT_EQ(dirEntries(s, dirList()),
              (std::vector<Row>{{"C:", 1, ENTRY_CURRENT}, {"alpha", 2, ENTRY_CHILD}}));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "zeta.47t"}));
}

TEST_F(FileWindow, TheCurrentDirectoryIsShortenedAfterTheFirstChange) {
    // 20 characters: C:\ABCDEFGH\IJKLMNOP ... and 24 with a third level.
    fs::create_directories(drive->path() / "ABCDEFGH" / "IJKLMNOP" / "QRS");
    fs::create_directories(drive->path() / "ABCDEFGH" / "IJKLMNO");
    DIRECTORY_SERVICE& s = ds();
    UI_WINDOW_OBJECT* current = child(FIELD_CURRENT_DIR);
    struct Case {
        const char* dir;
        // Up to 20 characters are shown whole. Beyond that ".." takes the place of the first
        // level, which brings the 24 characters of the second row down to 18.
        const char* shown;
    } cases[] = {
        {"c:\\abcdefgh\\ijklmnop", "C:\\ABCDEFGH\\IJKLMNOP"},     // 20
        {"c:\\abcdefgh\\ijklmnop\\qrs", "C:\\..\\IJKLMNOP\\QRS"}, // 24
        {"c:\\abcdefgh\\ijklmno", "C:\\ABCDEFGH\\IJKLMNO"},
    };
    for (const auto& c : cases) {
        KitEvent into(FD_DIRECTORY);
        into.setText(c.dir);
        s.handleEvent(into);
        EXPECT_EQ(text(current), c.shown) << c.dir;
    }
    fs::create_directories(drive->path() / "ABCDEFGH" / "IJKLMNOPQ");
    KitEvent into(FD_DIRECTORY);
    into.setText("c:\\abcdefgh\\ijklmnopq"); // 21, a long host name typed
    s.handleEvent(into);
    EXPECT_EQ(text(current), "C:\\..\\IJKLMNOPQ");
}

TEST_F(FileWindow, TheListMovesItsWindowOverTheEntries) {
    DIRECTORY_SERVICE& s = ds();
    (void)s;
    DialogList& list = fileList();
    // Static, so that the names and the pointers to them outlive the test body; the list may still
    // refer to them while the fixture is torn down.
    static char names[12][8];
    static void* entries[12];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(names[i], sizeof names[i], "e%02d", i);
        entries[i] = names[i];
    }
    // Checks the shown range, where end is one past the last shown entry, and the current entry
    // counted over the whole list, not within the rows.
    auto at = [&](int first, int end, int index) {
        EXPECT_EQ(list.firstShown, first);
        EXPECT_EQ(list.endShown, end);
        EXPECT_EQ(list.currentIndex, index);
        auto r = rows(list);
        ASSERT_EQ(static_cast<int>(r.size()), end - first);
        for (int k = 0; k < end - first; ++k) {
            EXPECT_EQ(r[static_cast<std::size_t>(k)], names[first + k]);
        }
    };
    // The delta has a meaning for EV_SCROLL; the other codes leave it at 0.
    auto send = [&](int code, int delta = 0) {
        KitEvent e(code);
        e.scroll.delta = delta;
        list.handleEvent(e);
    };
    list.setListData(entries, 12, 5);
    at(0, 5, 0);
    for (int i = 0; i < 4; ++i) {
        send(EV_DOWN);
    }
    at(0, 5, 4);
    // The fourth EV_DOWN reached the last row, so this one moves the range by a single entry and
    // the current entry stays in the last row.
    send(EV_DOWN);
    at(1, 6, 5);
    EXPECT_EQ(list.current(), list.fields().back());
    send(EV_TOP);
    at(0, 5, 0);
    EXPECT_EQ(list.scrollBar()->info.current, 0);
    send(EV_PAGE_DOWN); // to the last row first
    at(0, 5, 4);
    // From the last row a page moves by four, one less than the rows shown, so entry 4 goes from
    // the bottom to the top.
    send(EV_PAGE_DOWN);
    at(4, 9, 8);
    send(EV_PAGE_DOWN);
    // Four more would be entry 12, so the move stops at 11 and the range at 12 - 5 = 7.
    at(7, 12, 11);
    send(EV_PAGE_DOWN);
    at(7, 12, 11);
    send(EV_BOTTOM);
    // The scroll bar follows the first shown entry, not the current one.
    EXPECT_EQ(list.scrollBar()->info.current, 7);
    // Page up from the first row with firstShown 2.
    send(EV_TOP);
    // Six steps down end at entry 6 with 2 to 6 shown. The four steps up then move within these
    // rows, so the range stays and entry 2 is current.
    for (int i = 0; i < 6; ++i) {
        send(EV_DOWN);
    }
    for (int i = 0; i < 4; ++i) {
        send(EV_UP);
    }
    at(2, 7, 2);
    send(EV_PAGE_UP);
    at(0, 5, 0);
    // Scroll-bar deltas: 3 with two entries below moves by two; 0 only refreshes.
    send(EV_TOP);
    // A scroll moves the range and makes its first entry the current one.
    send(EV_SCROLL, 5);
    at(5, 10, 5);
    send(EV_SCROLL, 3);
    at(7, 12, 7);
    send(EV_SCROLL, 0);
    at(7, 12, 7);
    send(EV_SCROLL, -2);
    at(5, 10, 5);
    EXPECT_EQ(list.handleEvent(KitEvent(EV_NEXT)), S_UNKNOWN) << "the kit's: leave the list";

    // 3 entries in 5 rows.
    list.setListData(entries, 3, 5);
    at(0, 3, 0);
    // The maximum is the entries less the rows, 3 - 5 = -2, and is not raised to zero for a short
    // list.
    EXPECT_EQ(list.scrollBar()->info.maximum, -2);
    send(EV_BOTTOM);
    at(0, 3, 2);
    send(EV_TOP);
    send(EV_PAGE_DOWN);
    at(0, 3, 2);
    // Moving through the file list copies each name into the name field.
    queued();
    // The call above emptied the queue of the events from the earlier moves. Entry 2 was current,
    // so one step up gives "e01".
    send(EV_UP);
    auto q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, FD_FILE);
    EXPECT_STREQ(q[0].text(), "e01");
}

TEST_F(FileWindow, FileRowsCopyTheirNameAndTheSelectionKeyAccepts) {
    DIRECTORY_SERVICE& s = ds();
    // Drops what is already in the queue, so that the count below covers this row's events.
    queued();
    chooseRow(*this, fileList(), 1);
    auto q = queued();
    ASSERT_EQ(q.size(), 3u) << "EV_CURRENT, then ENTER: FD_FILE, FD_FILE and FD_ACCEPT";
    EXPECT_EQ(q[0].type, FD_FILE);
    EXPECT_EQ(q[2].type, FD_ACCEPT);
    // Delivered in order: FD_FILE has to put the name into the field before FD_ACCEPT reads it.
    for (auto& e : q) {
        s.handleEvent(e);
    }
    EXPECT_EQ(text(child(FIELD_FILE_NAME)), "zeta.47t");
    EXPECT_STREQ(s.fullPath, "C:\\zeta.47t");
    // A double click accepts too; a plain click only copies.
    UI_WINDOW_OBJECT* row = fileList().fields()[0];
    fileRowFunction(row, KitEvent(EV_DOUBLE_CLICK), EV_DOUBLE_CLICK);
    // One event for the name and one to accept it; the plain click below leaves out the second.
    EXPECT_EQ(queued().size(), 2u);
    KitEvent click(DEVICE_MOUSE, M_LEFT_UP);
    fileRowFunction(row, click, EV_SELECT);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(FileWindow, TheDestructorReturnsToTheStartDriveAndDirectory) {
    mapDrive('A', "a");
    MAIN_WIN& w = mainWindow();
    // Leaves C: in \Data before the drive changes, so both the drive and its directory have to be
    // put back.
    accept("data");
    accept("a:");
    EXPECT_EQ(currentDosDrive(), 0);
    windowManager->removeWindow(&w);
    delete &w;
    // The window is already deleted, so the fixture must not find it again when it tears down.
    main = nullptr;
    EXPECT_EQ(currentDosDrive(), 2);
    char cwd[DIR_PATH_SIZE];
    // The drive alone would not prove it: C: was left in \Data and has to be back at its root.
    ASSERT_EQ(readCurrentDirectory(cwd), 0);
    EXPECT_STREQ(cwd, "C:\\");
}

TEST_F(FileWindow, NamesWithAnAmpersandAreShownAsTheyAre) {
    drive->write("r&d.47t", "x");
    fs::create_directories(drive->path() / "r&d");
    // Opened through the command, as a user would, so that the window is in the manager and drawn.
    mainWindow().handleEvent(KitEvent(CMD_OPEN));
    ASSERT_TRUE(windowManager->contains(&ds()));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.47t", "r&d.47t", "zeta.47t"}));
    // The rows draw the names whole: an "&" in them marks no hot key.
    EXPECT_TRUE(screen->contains("r&d.47t"));
    // The blank after the name keeps the row of r&d.47t from matching here.
    EXPECT_TRUE(screen->contains(" r&d "));
    accept("r&d");
    EXPECT_TRUE(screen->contains("Directory: C:\\r&d")) << "the current directory as it is";
}
