// File - Open and File - Save As through the file selection window.

#include "app/connection.h"
#include "app/startup.h"
#include "bios/disk.h"
#include "bios/seams.h"
#include "dos/file.h"
#include "dos/seams.h"
#include "file_bench.h"
#include "formats/config_record.h"
#include "kit/window_manager.h"
#include "temp_drives.h"
#include "utilities/utilities.h"
#include "views/picture.h"
#include "views/trend_window.h"

#include <set>
#include <string>

using namespace filetest;
using namespace kit;

namespace {

// The tests send commands to MAIN_WIN, answer in the file window ds(), then look at the drive, the
// title and savedFlag, which is 1 for saved and 0 for unsaved data.
class FileCommands : public FileBench {
protected:
    // The data window closes while MAIN_WIN still exists, and the base teardown comes last. The
    // hooks are cleared here as well as in the tests, since a failed ASSERT leaves a test before
    // its own reset. main can be null here.
    void TearDown() override {
        if (main != nullptr) {
            main->closeDataWindow(); // as Exit does: the picture is MAIN_WIN's on a text display
        }
        bios::seams().disk = {};
        dos::seams().write = {};
        dos::seams().replacementName = {};
        FileBench::TearDown();
    }
    // The file window object outlives its time on screen, so the window manager is asked and not
    // the pointer.
    bool attached() { return windowManager->contains(&ds()); }
    // The names on drive C:'s root, links included.
    std::set<std::string> rootNames() {
        // Names come back as the host stores them, case included. Links are listed without being
        // followed, so one that leads nowhere counts too, and the set makes two listings
        // comparable whatever order the host gives.
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(drive->path())) {
            out.insert(e.path().filename().string());
        }
        return out;
    }
    // A picture shown as the picture command shows one.
    PictureObject& showPicture() {
        MAIN_WIN& w = mainWindow();
        auto* window = new UIW_WINDOW(0, 0, 40, 10);
        auto* picture = new PictureObject();
        // Byte i holds i modulo 256, so a test can find the stream inside a saved file: byte 100
        // is 100, byte 256 is 0 again.
        for (int i = 0; i < 7215; ++i) {
            picture->stream[i] = static_cast<std::uint8_t>(i);
        }
        w.addObject(window);
        w.pictureWindow = window;
        w.pictureObject = picture; // held by MAIN_WIN alone on a text display
        w.savedFlag = 0;
        return *picture;
    }
    // An empty window takes the place of a setup, which is enough for the choice of offered types.
    // No configRecord is set here; a test that gets as far as writing the setup uses showUnsaved.
    void showFakeSetup() {
        MAIN_WIN& w = mainWindow();
        auto* window = new UIW_WINDOW(0, 0, 40, 10);
        w.addObject(window);
        w.configWindow = window;
    }
    // Unsaved data of a kind in place of what was shown: a setup, or a picture.
    void showUnsaved(int type) {
        MAIN_WIN& w = mainWindow();
        // What was shown closes first, since the pointers set below would otherwise replace those
        // of a window still open.
        w.closeDataWindow();
        // TYPE_PCX leads to the picture as well, because a PCX file is an export of it.
        if (type == TYPE_CONFIG) {
            showFakeSetup();
            w.configRecord = new ConfigRecord();
            w.savedFlag = 0;
        } else {
            showPicture();
        }
    }
    std::string title() {
        auto* t = static_cast<const char*>(mainWindow().handleRequest(REQ_GET_TEXT));
        return t ? t : "";
    }
    // The numbers come in list order, so a comparison checks the order too. Call it once a command
    // has opened the file window, as the list is looked up there.
    std::vector<int> offeredTypes() {
        std::vector<int> out;
        for (auto* item : dynamic_cast<UIW_WINDOW*>(child(FIELD_TYPE_LIST))->fields()) {
            out.push_back(item->numberID);
        }
        return out;
    }
    // 0 means that no row is current.
    int currentType() {
        auto* c = dynamic_cast<UIW_WINDOW*>(child(FIELD_TYPE_LIST))->current();
        return c ? c->numberID : 0;
    }
};

} // namespace

TEST_F(FileCommands, OpenOffersTheDataTypesAndRejectsOtherNames) {
    MAIN_WIN& w = mainWindow();
    w.handleEvent(KitEvent(CMD_OPEN));
    ASSERT_TRUE(attached());
    EXPECT_EQ(frontWindow(), &ds());
    EXPECT_EQ(text(ds().title()), "Open");
    EXPECT_EQ(offeredTypes(), (std::vector<int>{TYPE_TREND, TYPE_PICTURE, TYPE_CONFIG, TYPE_ALL}));
    EXPECT_EQ(text(child(FIELD_FILE_NAME)), "*.47t") << "the filter step";
    EXPECT_EQ(ds().current(), child(FIELD_FILE_NAME));
    // Names follow the DOS 8.3 form: abcdefghi has nine characters before the dot and 47ss four
    // after it. In a.b.47s the extension counts from the first dot, so it is "b.47s" with five
    // characters. These messages quote the name as typed, while notes.txt gets as far as a full
    // path and is quoted with it.
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {"notes.txt", "c:\\notes.txt is not a valid file or directory."},
        {"old.pcx", "c:\\old.pcx is not a valid file or directory."},
        {"missing.47s", "c:\\missing.47s is not a valid file or directory."},
        {"abcdefghi.47s", "The file name abcdefghi.47s is too long."},
        {"abc.47ss", "The file extension for file abc.47ss is too long."},
        {"a.b.47s", "The file extension for file a.b.47s is too long."},
        {"my file.47s", "my file.47s is not a valid file or directory."},
    };
    for (const auto& c : cases) {
        accept(c.typed);
        EXPECT_EQ(frontMessage(), c.message) << c.typed;
        // Closing the message brings the file window back to the front, ready for the next name.
        closeFront();
        EXPECT_TRUE(attached()) << c.typed << ": the window stays for another name";
    }
    EXPECT_EQ(w.savedFlag, 1);
}

TEST_F(FileCommands, TheFileWindowAndItsDriveErrorStayInFrontUntilAnswered) {
    MAIN_WIN& w = mainWindow();
    w.handleEvent(KitEvent(CMD_OPEN));
    accept("missing.47t"); // refused: the window stays for another name
    closeFront();
    ASSERT_EQ(frontWindow(), &ds());
    // A press on the main window's File menu, left of the file window.
    UI_WINDOW_OBJECT* file = w.menuBar()->fields()[0];
    // The press has to land beside the file window, or it would test that window's own handling
    // and not the menu's.
    ASSERT_LT(file->screen.left, ds().screen.left);
    // Button down and button up enter the queue as two events. Nothing reacts to them until pump()
    // runs or a waiting window reads the queue.
    auto press = [&](int column, int line) {
        screen->pushPointer(column, line, 1);
        screen->pushPointer(column, line, 0);
    };
    press(file->screen.left + 1, file->screen.top);
    pump();
    EXPECT_EQ(frontWindow(), &ds());
    EXPECT_FALSE(w.menuBar()->isOpen());

    // The drive error in front of the file window: a press on the file window's
    // corner while it waits, then ESC.
    fs::path floppy = mapDrive('A', "a");
    // Drive A stays mapped while its directory is gone, so changing to it fails and brings up the
    // error.
    fs::remove(floppy);
    UIW_WINDOW* frontAtEsc = nullptr;
    // The error window is gone again when handleEvent returns, so the front window is noted at the
    // moment ESC arrives. Pointer events are passed over, as the press queued below comes before
    // the key.
    backend->onInput = [&](const InputEvent& e) {
        if (e.kind == InputEvent::Kind::key) {
            frontAtEsc = frontWindow();
        }
    };
    // Both inputs are queued ahead because handleEvent below does not return until the error
    // window is answered, and that window takes its input from the queue.
    press(ds().screen.left + 1, ds().screen.bottom);
    apptest::pushKeys(*screen, {key::ESC});
    KitEvent a(FD_DRIVE);
    a.setText("a:");
    ds().handleEvent(a);
    // The hook refers to a local of this test, so it is removed before that local goes out of
    // scope.
    backend->onInput = nullptr;
    ASSERT_NE(frontAtEsc, nullptr);
    EXPECT_NE(frontAtEsc, &ds()) << "the drive error was still in front";
    EXPECT_EQ(frontWindow(), &ds());
    // DOS counts drives from 0 for A, so 2 is C: the failed change left the current drive as it
    // was.
    EXPECT_EQ(currentDosDrive(), 2);
}

TEST_F(FileCommands, OpeningASetupMakesItsTypeCurrentForTheNextOpen) {
    MAIN_WIN& w = mainWindow();
    w.handleEvent(KitEvent(CMD_OPEN));
    accept("c.47c"); // not a setup inside: the continuation reports it
    EXPECT_EQ(currentType(), TYPE_CONFIG);
    EXPECT_FALSE(w.configWindow != nullptr && w.hasChild(w.configWindow));
    EXPECT_TRUE(attached());
    // The loop does not depend on how many messages the failed open left. It ends at the file
    // window, which must therefore still be attached, as checked above.
    while (frontWindow() != &ds()) {
        closeFront();
    }
    apptest::pushKeys(*screen, {key::ESC});
    pump();
    EXPECT_FALSE(attached()) << "ESC closes it without deleting it";
    w.handleEvent(KitEvent(CMD_OPEN));
    EXPECT_EQ(currentType(), TYPE_CONFIG);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"c.47c"}));
    // Taken off the screen by hand, so that Save As below opens the window anew with the types
    // that suit a picture.
    windowManager->removeWindow(&ds());
    showPicture();
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    EXPECT_EQ(offeredTypes(), (std::vector<int>{TYPE_PICTURE, TYPE_PCX, TYPE_ALL}));
    EXPECT_EQ(text(ds().title()), "Save As");
}

TEST_F(FileCommands, SaveAsWritesThePictureOrItsPcxExport) {
    MAIN_WIN& w = mainWindow();
    showPicture();
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    // No extension is typed; the current type supplies .47s.
    accept("pic");
    EXPECT_FALSE(attached()) << "saved: the window is detached";
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_EQ(title(), "Quillon 470 - pic.47s");
    std::string saved = drive->read("pic.47s");
    // The 23 bytes of the identity, 12 more and the 7215 of the picture make 7250. The picture
    // starts at 23 + 12 = 35, so saved[135] is stream byte 100, whose value is 100.
    ASSERT_EQ(saved.size(), 23u + 12u + 7215u);
    EXPECT_EQ(saved.substr(0, 10), "MORVA_TYPE") << "the identity block first";
    EXPECT_EQ(static_cast<unsigned char>(saved[35 + 100]), 100u);

    // Set back to unsaved, so that the 1 checked below comes from the export and not from the save
    // before it.
    w.savedFlag = 0;
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    chooseType(TYPE_PCX);
    accept("Shot");
    EXPECT_EQ(w.savedFlag, 1) << "an export counts as saving";
    EXPECT_EQ(title(), "Quillon 470 - shot.pcx");
    // A PCX file opens with the byte 0x0A, so this is the export and not the .47s data under
    // another name.
    EXPECT_EQ(static_cast<unsigned char>(drive->read("shot.pcx")[0]), 0x0Au);
    // A setup shown: .pcx is not its kind.
    w.closeDataWindow();
    showFakeSetup();
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    EXPECT_EQ(offeredTypes(), (std::vector<int>{TYPE_CONFIG, TYPE_ALL}));
    accept("x.pcx");
    EXPECT_EQ(frontMessage(), "Invalid File extension.");
}

TEST_F(FileCommands, ANameTypedOverThePatternReplacesIt) {
    MAIN_WIN& w = mainWindow();
    showPicture();
    for (int round = 0; round < 2; ++round) { // the window opens anew the second time
        SCOPED_TRACE(round);
        w.handleEvent(KitEvent(CMD_SAVE_AS));
        auto* name = dynamic_cast<UIW_STRING*>(child(FIELD_FILE_NAME));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text, "*.47s");
        EXPECT_TRUE(name->marked);
        // A different name in the second round keeps the overwrite question for pic1.47s from
        // coming up.
        const char* typed = round == 0 ? "pic1" : "pic2";
        // Typed key by key, so that the first letter meets the marked pattern and replaces it.
        // Added to the pattern instead, the name would become "*.47spic1".
        for (const char* c = typed; *c; ++c) {
            apptest::pushKeys(*screen, {*c});
        }
        apptest::pushKeys(*screen, {key::ENTER});
        pump();
        EXPECT_FALSE(attached()) << "saved";
        EXPECT_EQ(title(), std::string("Quillon 470 - ") + typed + ".47s");
        EXPECT_EQ(drive->read(std::string(typed) + ".47s").size(), 23u + 12u + 7215u);
    }
    // Open: its pattern is marked too, and a row of the file list puts a name there
    // that is not (the list has the focus); Shift+Tab back to the field marks it.
    w.handleEvent(KitEvent(CMD_OPEN));
    auto* name = dynamic_cast<UIW_STRING*>(child(FIELD_FILE_NAME));
    EXPECT_EQ(name->text, "*.47s");
    EXPECT_TRUE(name->marked);
    apptest::pushKeys(*screen, {key::TAB, key::TAB, key::TAB, key::DOWN}); // b.47s, pic1.47s
    pump();
    EXPECT_EQ(name->text, "pic1.47s");
    EXPECT_FALSE(name->marked);
    apptest::pushKeys(*screen, {key::SHIFT_TAB, key::SHIFT_TAB, key::SHIFT_TAB});
    pump();
    EXPECT_TRUE(name->marked);
    // The mark makes the first letter replace "pic1.47s". The extension is added for the open,
    // while the field keeps what was typed.
    apptest::pushKeys(*screen, {'p', 'i', 'c', '2', key::ENTER});
    pump();
    EXPECT_EQ(name->text, "pic2") << "typed over the row's name";
    EXPECT_EQ(frontMessage(), "Invalid picture data") << "pic2.47s read (its bytes are no picture)";
}

TEST_F(FileCommands, OverwriteNoKeepsTheWindowAndCancelClosesIt) {
    MAIN_WIN& w = mainWindow();
    showPicture();
    drive->write("pic.47s", "old");
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    // The answer is queued before accept, since the question comes up inside that call and takes
    // its key from the queue. The other overwrite answers in these tests follow the same order.
    apptest::pushKeys(*screen, {key::ENTER}); // No is preselected
    accept("pic");
    EXPECT_TRUE(attached());
    EXPECT_EQ(drive->read("pic.47s"), "old");
    // ESC answers Cancel, which gives up the whole save and takes the window away, whereas No
    // leaves it open for another name.
    apptest::pushKeys(*screen, {key::ESC});
    accept("pic");
    EXPECT_FALSE(attached());
    EXPECT_EQ(drive->read("pic.47s"), "old");
    EXPECT_EQ(w.savedFlag, 0);
    // Yes overwrites.
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    // No is the current button, so LEFT moves to Yes and ENTER takes it.
    apptest::pushKeys(*screen, {key::LEFT, key::ENTER});
    accept("pic");
    EXPECT_EQ(drive->read("pic.47s").size(), 7250u);
    EXPECT_EQ(w.savedFlag, 1);
}

TEST_F(FileCommands, AWriteProtectedFloppyAndAFullDiskWriteNothing) {
    fs::path floppy = mapDrive('A', "a");
    MAIN_WIN& w = mainWindow();
    showPicture();
    // The high byte of the result is the status. A write request gets "write protected" there;
    // other requests get 1, which leaves the status at 0, so the floppy answers normally until
    // something writes to it.
    bios::seams().disk = [](const bios::DiskRequest& r) -> std::uint16_t {
        return r.service == bios::DISK_WRITE ? bios::DISK_WRITE_PROTECTED << 8 : 1;
    };
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    accept("a:\\pic.47s");
    EXPECT_EQ(frontMessage(),
              "Error writing to the disk in drive a.  Make sure it is not write protected.");
    closeFront();
    EXPECT_FALSE(fs::exists(floppy / "pic.47s"));
    EXPECT_TRUE(attached());
    // Cleared so that the save to C: below meets a full disk and no disk error.
    bios::seams().disk = {};

    const std::set<std::string> before = rootNames();
    std::size_t room = 100; // the identity block fits, the picture does not
    limitDiskRoom(room);
    accept("c:full");
    dos::seams().write = {};
    EXPECT_EQ(frontMessage(), "Not enough disk space to save file full.47s.");
    EXPECT_EQ(rootNames(), before) << "neither full.47s nor the new file behind it";
    EXPECT_EQ(title(), "Quillon 470 - (Untitled)") << "named only once saved";
    EXPECT_EQ(w.savedFlag, 0);
}

TEST_F(FileCommands, SaveAsOntoAnExistingFileWithTheDiskFullKeepsThatFileWhole) {
    MAIN_WIN& w = mainWindow();
    struct Case {
        const char* name;
        int type;
        std::size_t room; // where the disk fills
    } cases[] = {
        {"old.47s", TYPE_PICTURE, 10},  // in the identity block
        {"old.47s", TYPE_PICTURE, 100}, // in the picture
        {"old.pcx", TYPE_PCX, 500},
        {"old.47c", TYPE_CONFIG, 30},
    };
    // The length 18 is given because the text holds a NUL, where a plain C string would end: 15
    // characters, the NUL, 0x0C and a newline. With the 9000 that follow, the file has 9018 bytes,
    // so a cut or a changed control byte would show.
    const std::string old = std::string("an earlier file\0\x0c\n", 18) + std::string(9000, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " room " + std::to_string(c.room));
        showUnsaved(c.type);
        drive->write(c.name, old);
        // Taken after the target is written, so the list includes it, and an equal list later
        // means no file more and none less.
        const std::set<std::string> names = rootNames();
        const std::string before = title();
        w.handleEvent(KitEvent(CMD_SAVE_AS));
        if (c.type == TYPE_PCX) {
            chooseType(TYPE_PCX);
        }
        apptest::pushKeys(*screen, {key::LEFT, key::ENTER}); // Yes, overwrite
        std::size_t room = c.room;
        limitDiskRoom(room);
        accept(c.name);
        dos::seams().write = {};
        EXPECT_EQ(frontMessage(),
                  std::string("Not enough disk space to save file ") + c.name + ".");
        closeFront();
        // Comparing inside EXPECT_TRUE keeps 9018 bytes of content out of the failure output.
        EXPECT_TRUE(drive->read(c.name) == old) << "byte for byte";
        EXPECT_EQ(rootNames(), names) << "the new file is gone";
        EXPECT_EQ(title(), before);
        EXPECT_EQ(w.savedFlag, 0);
        EXPECT_TRUE(attached()) << "for another try";

        // With room the new file takes the old one's place.
        apptest::pushKeys(*screen, {key::LEFT, key::ENTER});
        accept(c.name);
        EXPECT_EQ(w.savedFlag, 1);
        EXPECT_TRUE(drive->read(c.name) != old);
        EXPECT_EQ(title(), std::string("Quillon 470 - ") + c.name);
        // An equal list after a successful save shows that the new file took over the old name and
        // did not stay beside it.
        EXPECT_EQ(rootNames(), names);
    }
}

TEST_F(FileCommands, SaveAsLeavesTheUsersFilesAndLinksBesideTheTargetAlone) {
    // Files named as a new file beside the target might be named: the user's own,
    // in any case, and links to another file or to none.
    MAIN_WIN& w = mainWindow();
    drive->write("victim.txt", "victim");
    // Writing through a link to victim.txt would change that file, and writing through the one to
    // made-by-link.txt, which does not exist, would create it. Both are checked after the save.
    struct Case {
        const char* name;
        int type;
        const char* beside;
        const char* linkTo; // null: a file of the user's
    } cases[] = {
        {"keep.47s", TYPE_PICTURE, "KEEP.$$$", nullptr},
        {"keep.47s", TYPE_PICTURE, "keep.$$$", "victim.txt"},
        {"keep.47c", TYPE_CONFIG, "keep.$$$", nullptr},
        {"keep.47c", TYPE_CONFIG, "keep.$$$", "made-by-link.txt"},
        {"keep.pcx", TYPE_PCX, "keep.$$$", "victim.txt"},
        {"keep.pcx", TYPE_PCX, "Keep.$$$", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " beside " + c.beside);
        showUnsaved(c.type);
        drive->write(c.name, "old");
        if (c.linkTo != nullptr) {
            // The link target is a relative name, so it resolves inside the drive's own root.
            fs::create_symlink(c.linkTo, drive->path() / c.beside);
        } else {
            drive->write(c.beside, "the user's");
        }
        // A link also waits where the layer's first new file would go.
        fs::create_symlink("victim.txt", drive->path() / ".ql470-a.$$$");
        int draws = 0;
        // The first draw gives "a", the name the link above already occupies; the second gives
        // "n2" and the third "n3". The save has to notice the taken name and draw again. The
        // counter belongs to one round, so each round sets its own hook.
        dos::seams().replacementName = [&draws] {
            return draws++ == 0 ? std::string("a") : "n" + std::to_string(draws);
        };
        const std::set<std::string> names = rootNames();
        w.handleEvent(KitEvent(CMD_SAVE_AS));
        if (c.type == TYPE_PCX) {
            chooseType(TYPE_PCX);
        }
        apptest::pushKeys(*screen, {key::LEFT, key::ENTER}); // Yes, overwrite
        accept(c.name);
        EXPECT_EQ(w.savedFlag, 1);
        EXPECT_NE(drive->read(c.name), "old");
        EXPECT_EQ(drive->read("victim.txt"), "victim");
        EXPECT_FALSE(fs::exists(drive->path() / "made-by-link.txt"));
        if (c.linkTo != nullptr) {
            // exists() would follow the link and report false for made-by-link.txt, so the
            // question is whether the link itself is still there.
            EXPECT_TRUE(fs::is_symlink(drive->path() / c.beside));
        } else {
            EXPECT_EQ(drive->read(c.beside), "the user's");
        }
        // The list was taken with the planted files in place, so it also catches a planted link
        // that was removed or a new file left under a drawn name.
        EXPECT_EQ(rootNames(), names);
        // Removing a link leaves its target alone. Both names must be free again, as
        // create_symlink in the next round throws if its name is taken.
        fs::remove(drive->path() / c.beside);
        fs::remove(drive->path() / ".ql470-a.$$$");
    }
}

TEST_F(FileCommands, AskSaveChangesRunsSaveAsAndAnswersWhetherItSaved) {
    MAIN_WIN& w = mainWindow();
    showPicture();
    apptest::pushKeys(*screen, {key::ENTER});        // Yes
    // These are BIOS key words with the scan code in the high byte and the character in the low
    // one: 0x1970 is scan code 0x19 with 0x70, the letter p. They are queued first because
    // askSaveChanges runs the whole dialogue before it returns.
    for (int k : {0x1970, 0x1769, 0x2E63, 0x1C0D}) { // "pic" and ENTER in the name field
        screen->pushKey(static_cast<std::uint16_t>(k));
    }
    // The name field holds the filter's "*.47s": clear it first.
    backend->onInput = [this, cleared = false](const InputEvent&) mutable {
        if (!cleared && windowManager->contains(&ds())) {
            child(FIELD_FILE_NAME)->handleRequest(REQ_SET_TEXT, const_cast<char*>(""));
            cleared = true;
        }
    };
    EXPECT_EQ(w.askSaveChanges("Save As", "Save?"), 1);
    backend->onInput = nullptr;
    EXPECT_EQ(drive->read("pic.47s").size(), 7250u);
    EXPECT_FALSE(attached());
}

TEST_F(FileCommands, SaveAsOfARecordingTrendStopsItFirstAndKeepsOntoItself) {
    MAIN_WIN& w = connectedMainWindow();
    ASSERT_EQ(w.connected, 1);
    setProgramDirectory("C:\\");
    w.handleEvent(KitEvent(CMD_TREND_START));
    // If no trend were running, the check for "stopped first" below would pass without showing
    // anything.
    ASSERT_EQ(w.trendRunning, 1);
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    EXPECT_EQ(offeredTypes(), (std::vector<int>{TYPE_TREND, TYPE_ALL}));
    accept("rec");
    EXPECT_EQ(w.trendRunning, 0) << "stopped first";
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_EQ(title(), "Quillon 470 - rec.47t");
    std::string saved = drive->read("rec.47t");
    // The later comparisons measure against this content, so a file that is too short ends the
    // test here.
    ASSERT_GE(saved.size(), 47u);
    // Copied onto an existing file of a full disk: that file stays whole.
    const std::string old = std::string(60, 'k');
    drive->write("keep.47t", old);
    w.savedFlag = 0;
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    apptest::pushKeys(*screen, {key::LEFT, key::ENTER}); // Yes, overwrite
    // 20 bytes are fewer than the 47 or more of the recording, so the copy cannot fit.
    std::size_t room = 20;
    limitDiskRoom(room);
    accept("keep");
    dos::seams().write = {};
    EXPECT_EQ(frontMessage(), "Not enough disk space to save file keep.47t.");
    closeFront();
    EXPECT_EQ(drive->read("keep.47t"), old);
    EXPECT_FALSE(fs::exists(drive->path() / "keep.$$$"));
    EXPECT_EQ(title(), "Quillon 470 - rec.47t");
    EXPECT_EQ(drive->read("rec.47t"), saved) << "the shown file too";
    // And a new name on the full disk leaves no file behind.
    room = 20;
    limitDiskRoom(room);
    // new.47t does not exist yet, so no overwrite question comes up and no answer is queued.
    accept("new");
    dos::seams().write = {};
    EXPECT_EQ(frontMessage(), "Not enough disk space to save file new.47t.");
    closeFront();
    EXPECT_FALSE(fs::exists(drive->path() / "new.47t"));
    EXPECT_FALSE(fs::exists(drive->path() / "new.$$$"));
    // The failed saves left the window attached, so it is taken off before the next Save As opens
    // it anew.
    windowManager->removeWindow(&ds());

    // Saved again onto the file it shows: the data stays.
    w.savedFlag = 0;
    w.handleEvent(KitEvent(CMD_SAVE_AS));
    apptest::pushKeys(*screen, {key::LEFT, key::ENTER}); // Yes, overwrite
    // Source and target are one file here. Emptying the target before reading the source would
    // lose the recording, which is why the content is compared with that of the first save.
    accept("rec");
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_EQ(drive->read("rec.47t"), saved);
}
