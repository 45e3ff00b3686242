// Get picture, opening a .47s file, the picture window and Print.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "app/connection.h"
#include "app/startup.h"
#include "app/status_line.h"
#include "bios/fake_printer.h"
#include "dos/file.h"
#include "dos/printer.h"
#include "dos/seams.h"
#include "kit/controls.h"
#include "meter/meter_link.h"
#include "views/message_window.h"
#include "views/picture.h"
#include "pipe_reader.h"
#include "workbench.h"

using namespace apptest;
using namespace kit;

namespace {

// The count takes in the "." and ".." entries and the descriptor that opendir itself holds, so it
// is too high by the same amount on each call. Compare two counts; a single one means nothing. It
// is 0 if the directory cannot be opened.
int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr) {
            ++n;
        }
        ::closedir(d);
    }
    return n;
}

// Puts a 35-byte head before the stream: 23 bytes of file identity, then a 12-byte section header
// whose length field starts at offset 29, low byte first: 2F 1C 00 00 is 0x1C2F, or 7215. The head
// holds zero bytes, so its size is passed; without it the string would end after MORVA_TYPE.
std::string fileOf(const std::vector<std::uint8_t>& stream) {
    std::string s = std::string("MORVA_TYPE\0\x00\x00\x01\x00\x00\x00\x17\x00\x00\x00\x01\x00"
                                "\x01\x00\x01\x00\x00\x00\x2F\x1C\x00\x00\x00\x00",
                                35);
    return s + std::string(stream.begin(), stream.end());
}

class PictureCommands : public Workbench {
protected:
    // Despite its name this opens no link. It only gives the window its communication settings,
    // and connected stays 0 until a command needs the meter and connects by itself.
    MAIN_WIN& connectedWindow() {
        MAIN_WIN& w = mainWindow();
        w.commSettings = CommSettings{0, 9600, 0};
        return w;
    }
    // The factory is built on the meter's pointer, so the meter is made first. The new factory
    // must then be registered, because the assignment to ports has destroyed the one before it.
    void useMeter(const metersim::Config& c) {
        meter = std::make_unique<metersim::MemoryMeter>(c);
        ports = std::make_unique<serial::MemoryPortFactory>(meter.get());
        serial::setPortFactory(ports->factory());
    }
    // Reads the message from whichever window is in front. A window without a message field, such
    // as the main window, gives an empty string, so a search for the expected words fails instead
    // of crashing.
    std::string frontMessage() {
        auto* f = static_cast<UI_WINDOW_OBJECT*>(
            frontWindow()->handleRequest(REQ_FIND_BY_NUMBER, nullptr, FIELD_MESSAGE_TEXT));
        return f ? static_cast<const char*>(f->handleRequest(REQ_GET_TEXT)) : "";
    }
    std::string title() {
        auto* t = static_cast<const char*>(main->handleRequest(REQ_GET_TEXT));
        return t ? t : "";
    }
    // A set pointer is not enough: the picture window must also hang in the main window to count
    // as shown.
    bool pictureShown() { return main->pictureWindow && main->hasChild(main->pictureWindow); }
    // Asks for both pointers to be null as well as for no shown window, so a pointer left behind
    // to a deleted object is caught too.
    void expectNoPicture() {
        EXPECT_FALSE(pictureShown());
        EXPECT_EQ(main->pictureObject, nullptr);
        EXPECT_EQ(main->pictureWindow, nullptr);
    }
    // The 7215 bytes that the simulated meter sends as its picture by default. Tests compare them
    // with PictureStream after a fetch and with what the printer received.
    const std::vector<std::uint8_t> testPicture = metersim::Config::testPicture();
    const char* connectedText = "Connected to QM475 Serial #5601234 V2.10 - Trend is Stopped";
};

TEST_F(PictureCommands, GetPictureInTextModeShowsTheTextAndCanBePrinted) {
    MAIN_WIN& w = connectedWindow();
    // Guards the check two lines below: connected can only prove that the command made the link if
    // it was 0 before.
    ASSERT_EQ(w.connected, 0);
    EXPECT_EQ(w.handleEvent(KitEvent(CMD_GET_PICTURE, 0)), CMD_GET_PICTURE);
    EXPECT_EQ(w.connected, 1) << "connected on the way";
    ASSERT_TRUE(pictureShown());
    ASSERT_NE(w.pictureObject, nullptr);
    EXPECT_FALSE(w.pictureWindow->hasChild(w.pictureObject)) << "never drawn on text";
    EXPECT_EQ(std::string(PictureStream, PictureStream + PICTURE_STREAM_SIZE),
              std::string(testPicture.begin(), testPicture.end()));
    // A picture fresh from the meter exists nowhere on disk and so counts as unsaved. One opened
    // from a file ends with savedFlag 1.
    EXPECT_EQ(w.savedFlag, 0);
    EXPECT_EQ(title(), "Quillon 470 - (Untitled)");
    EXPECT_STREQ(statusLineText(), connectedText);
    EXPECT_EQ(windowCount(), 1u) << "no message";
    pump();
    EXPECT_TRUE(screen->contains("A Picture has been acquired."));
    EXPECT_TRUE(screen->contains("The [File-Print] function will print the picture"));
    EXPECT_EQ(screen->pointer, PointerShape::normal);

    bios::FakePrinter printer;
    bios::ScopedPrinter scoped(0, printer);
    EXPECT_EQ(w.handleEvent(KitEvent(CMD_PRINT, 0)), CMD_PRINT);
    // The printer gets the raw stream and one form feed, nothing before or between. The job
    // therefore ends at offset 7215 + 1 = 7216.
    EXPECT_EQ(printer.printed, std::string(testPicture.begin(), testPicture.end()) + "\x0c");
    EXPECT_EQ(printer.jobEnds, std::vector<std::size_t>{7216}) << "one job, ended by its form feed";
    EXPECT_STREQ(statusLineText(), connectedText);

    // Closing the data window deletes the object held by MAIN_WIN alone.
    w.closeDataWindow();
    expectNoPicture();
}

TEST_F(PictureCommands, AFetchShowsItsStatusTextWhileItRuns) {
    MAIN_WIN& w = connectedWindow();
    stopTransfersOnTermination(true);
    int shownDuring = 0;
    // Adds 1 for each screen update that has the status text on it, so the count tells both that
    // it appeared and that it appeared once. The hook refers to a local variable and is taken off
    // before the test body ends.
    screen->onShow = [&] {
        shownDuring += screen->screenText().find("Trying to get picture data") != std::string::npos;
    };
    w.handleEvent(KitEvent(DO_GET_PICTURE, 0));
    screen->onShow = {};
    // Put back before the ASSERT below, which leaves the test at once when it fails and would
    // otherwise leave the switch on for later tests.
    stopTransfersOnTermination(false);
    ASSERT_TRUE(pictureShown());
    EXPECT_EQ(shownDuring, 1) << "shown once, while the transfer ran";
}

// A printer holds the program until it has taken every byte: its status text is
// on the screen before the first byte goes.
TEST_F(PictureCommands, PrintingShowsItsStatusTextBeforeTheFirstByte) {
    MAIN_WIN& w = connectedWindow();
    w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
    ASSERT_TRUE(pictureShown());
    pump();
    bios::FakePrinter printer;
    bios::ScopedPrinter scoped(0, printer);
    // npos stands for "not seen yet". The hook stores the number of printed bytes at the first
    // update that shows the text and ignores later ones. If the text never appears, npos stays and
    // the comparison with 0 fails.
    std::size_t printedWhenShown = std::string::npos;
    screen->onShow = [&] {
        if (screen->screenText().find("Printing...") != std::string::npos &&
            printedWhenShown == std::string::npos)
            printedWhenShown = printer.printed.size();
    };
    w.handleEvent(KitEvent(CMD_PRINT, 0));
    screen->onShow = {};
    EXPECT_EQ(printedWhenShown, 0u);
    EXPECT_EQ(printer.printed.size(), testPicture.size() + 1);
}

TEST_F(PictureCommands, ATerminationSignalStopsAFetchThatWouldTakeAMinute) {
    // The simulator and the window's settings must use the same rate. With ten bits on the line
    // for each byte, 7215 bytes at 1200 baud take 72150 / 1200, about 60 seconds, far above the
    // one-second limit checked below.
    useMeter(meterConfig(1200, 0));
    MAIN_WIN& w = mainWindow();
    w.commSettings = CommSettings{0, 1200, 0};
    // Connecting comes before the signal, so that the search for the meter runs undisturbed and
    // the measured time is that of the fetch alone.
    startupConnect(w);
    ASSERT_EQ(w.connected, 1);
    stopTransfersOnTermination(true);
    // raise returns only after the signal has been handled, so the request to end is already there
    // when the fetch starts. The switch above must be on by then.
    std::raise(SIGTERM); // 7215 bytes at 1200 baud: about a minute on the wire
    const std::int64_t start = clock.peekMs();
    w.handleEvent(KitEvent(DO_GET_PICTURE, 0));
    stopTransfersOnTermination(false);
    EXPECT_LT(clock.peekMs() - start, 1000);
    expectNoPicture();
    KitEvent next;
    // getEvent gives 0 when it has delivered an event. The stopped fetch must leave the
    // termination event in the queue, not use it up.
    ASSERT_EQ(eventManager->getEvent(next, Q_NO_WAIT), 0);
    EXPECT_EQ(next.type, EV_TERMINATE) << "the main loop ends the program next";
}

TEST_F(PictureCommands, PrintWithNoPictureOnlyTouchesTheStatusLine) {
    MAIN_WIN& w = mainWindow();
    bios::FakePrinter printer;
    bios::ScopedPrinter scoped(0, printer);
    w.handleEvent(KitEvent(CMD_PRINT, 0));
    EXPECT_EQ(printer.printed, "");
    // With no picture the command must stop before it touches the printer: not even the status is
    // asked for, so an absent printer cannot raise an error message here.
    EXPECT_EQ(printer.statusQueries, 0);
    EXPECT_STREQ(statusLineText(), "No Communications Connection");
    EXPECT_EQ(windowCount(), 1u);
}

TEST_F(PictureCommands, FailuresLeaveNoPictureWindow) {
    // Each case changes one thing in an otherwise normal meter. Cutting the reply after 3000 of
    // 7215 bytes breaks the transfer and drops the connection. A full-length picture of zeros
    // arrives whole and fails only when it is decoded, so the meter stays connected.
    struct Case {
        const char* what;
        void (*configure)(metersim::Config&);
        const char* message;
        std::int16_t connectedAfter;
    } cases[] = {
        {"the reply stops", [](metersim::Config& c) { c.cutAfter = 3000; },
         "Communication problems", 0},
        {"no raster row", [](metersim::Config& c) { c.picture.assign(7215, 0); },
         "Invalid picture data", 1},
    };
    for (const Case& c : cases) {
        metersim::Config config = meterConfig(9600, 0);
        c.configure(config);
        useMeter(config);
        MAIN_WIN& w = connectedWindow();
        // The second case starts after a lost link and any further one might start connected.
        // Clearing the flag makes the command connect anew, to the meter just installed.
        w.connected = 0;
        std::size_t windows = windowCount();
        w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
        expectNoPicture();
        EXPECT_EQ(w.connected, c.connectedAfter) << c.what;
        EXPECT_EQ(w.savedFlag, 1) << c.what;
        ASSERT_EQ(windowCount(), windows + 1) << c.what;
        EXPECT_NE(frontMessage().find(c.message), std::string::npos) << c.what << frontMessage();
        EXPECT_STREQ(statusLineText(),
                     c.connectedAfter ? connectedText : "No Communications Connection")
            << c.what;
        UIW_WINDOW* message = frontWindow();
        // The window is taken out of the manager before it is deleted, so the manager keeps no
        // pointer to it. It also puts the main window in front again for the next case.
        windowManager->removeWindow(message);
        delete message;
    }
}

TEST_F(PictureCommands, GetPictureWithNoMeterFoundKeepsTheShownPicture) {
    MAIN_WIN& w = connectedWindow();
    w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
    ASSERT_TRUE(pictureShown());
    w.savedFlag = 1;
    // With the flag cleared the command has to search for a meter first, and the silent one
    // installed below never answers. The order under test is search first, then close the old
    // picture.
    w.connected = 0;
    metersim::Config silent = meterConfig(9600, 0);
    silent.silent = true;
    useMeter(silent);
    w.handleEvent(KitEvent(DO_GET_PICTURE, 0));
    EXPECT_TRUE(pictureShown()) << "the search failed before anything was closed";
    EXPECT_EQ(w.connected, 0);
}

TEST_F(PictureCommands, OpenPictureShowsTheFileUnderItsNameInUpperCase) {
    MAIN_WIN& w = mainWindow();
    drive->write("shot.47s", fileOf(testPicture));
    // The path and name are filled in by hand because DO_OPEN_PICTURE is sent directly, with no
    // file dialog. The name is in lower case and savedFlag is 0 so that the changes made by the
    // open can be seen.
    std::strcpy(w.dataFilePath, "C:\\SHOT.47S");
    std::strcpy(w.dataFileName, "shot.47s");
    w.savedFlag = 0;
    int fds = openDescriptors();
    EXPECT_EQ(w.handleEvent(KitEvent(DO_OPEN_PICTURE, 0)), DO_OPEN_PICTURE);
    EXPECT_EQ(openDescriptors(), fds) << "the file is closed";
    ASSERT_TRUE(pictureShown());
    EXPECT_STREQ(w.dataFileName, "SHOT.47S");
    EXPECT_EQ(title(), "Quillon 470 - SHOT.47S");
    EXPECT_EQ(w.savedFlag, 1);
    EXPECT_EQ(windowCount(), 1u);
    EXPECT_EQ(std::string(PictureStream, PictureStream + PICTURE_STREAM_SIZE),
              std::string(testPicture.begin(), testPicture.end()));
}

TEST_F(PictureCommands, AFileThatIsNotAPictureIsAReadError) {
    MAIN_WIN& w = mainWindow();
    std::string wrongLength = fileOf(testPicture);
    // Offset 29 is the low byte of the length, so 0x1C2F becomes 0x1C2E while the data behind it
    // keeps its 7215 bytes.
    wrongLength[29] = '\x2E'; // length 7214
    std::string noRows = fileOf(std::vector<std::uint8_t>(7215, 0));
    // The first three files are refused while being read, and the message names the file. The cut
    // at 30 bytes leaves just one byte of the length field. The last file is well formed and fails
    // at decoding, with the message that a bad picture from the meter gives.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"length 7214", wrongLength, "shot.47s"},
        {"cut inside the section header", wrongLength.substr(0, 30), "shot.47s"},
        {"another program's file", std::string(100, 'z'), "shot.47s"},
        {"no raster row", noRows, "Invalid picture data"},
    };
    for (const Case& c : cases) {
        drive->write("shot.47s", c.bytes);
        std::strcpy(w.dataFilePath, "C:\\SHOT.47S");
        std::strcpy(w.dataFileName, "shot.47s");
        int fds = openDescriptors();
        std::size_t windows = windowCount();
        w.handleEvent(KitEvent(DO_OPEN_PICTURE, 0));
        EXPECT_EQ(openDescriptors(), fds) << c.what;
        expectNoPicture();
        EXPECT_EQ(title(), "Quillon 470 - (Untitled)") << c.what;
        ASSERT_EQ(windowCount(), windows + 1) << c.what;
        EXPECT_NE(frontMessage().find(c.message), std::string::npos) << c.what << frontMessage();
        UIW_WINDOW* message = frontWindow();
        windowManager->removeWindow(message);
        delete message;
    }
}

class GraphicsPictureCommands : public PictureCommands {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the choice of screen is in place
    // when the workbench is set up.
    GraphicsPictureCommands() { graphicsScreen = true; }
};

TEST_F(GraphicsPictureCommands, ThePictureStandsInsideItsWindowUnclipped) {
    MAIN_WIN& w = connectedWindow();
    pump();
    w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
    ASSERT_TRUE(pictureShown());
    auto* picture = static_cast<PictureObject*>(w.pictureObject);
    ASSERT_TRUE(w.pictureWindow->hasChild(picture));
    pump();
    Region client = w.pictureWindow->clientRegion();
    EXPECT_EQ(picture->screen.left, client.left + 28 * display->cellWidth);
    EXPECT_EQ(picture->screen.top, client.top + 3 * display->cellHeight);
    // Both edges belong to the region, hence the + 1: 240 dots wide and 200 high.
    EXPECT_EQ(picture->screen.right - picture->screen.left + 1, 240);
    EXPECT_EQ(picture->screen.bottom - picture->screen.top + 1, 200);
    EXPECT_LE(picture->screen.bottom, client.bottom) << "the window holds it";
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 240; ++x) {
            // A row takes 240 / 8 = 30 bytes, and the highest bit is the leftmost dot. For x = 10
            // and y = 2 this reads byte 2 * 30 + 1 = 61 with mask 0x80 >> 2 = 0x20. Set bits are
            // black.
            bool dot = (PictureBitmap[y * 30 + x / 8] & (0x80 >> (x % 8))) != 0;
            wrong += screen->pixel(picture->screen.left + x, picture->screen.top + y) !=
                     (dot ? BLACK : WHITE);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(screen->pointer, PointerShape::normal);
    w.closeDataWindow();
    expectNoPicture();
}

} // namespace

namespace {

class Picture350Lines : public PictureCommands {
protected:
    Picture350Lines() {
        graphicsScreen = true;
        graphicsMode = 3;
    }
};

TEST_F(Picture350Lines, TitleInFontOneAndThePictureWhole) {
    // As the program sets up a 350-line screen.
    display->coordinateScale = {1, display->cellWidth, 1, display->cellHeight};
    // This stays below the coordinateScale line, which takes in the cell height as it was before
    // the change to 18. Both come before the main window is asked for.
    display->cellHeight = 18;
    MAIN_WIN& w = connectedWindow();
    pump();
    w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
    ASSERT_TRUE(pictureShown());
    pump();
    auto* title = static_cast<UI_WINDOW_OBJECT*>(
        w.pictureWindow->handleRequest(REQ_FIND_BY_NUMBER, nullptr, NUMID_TITLE));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font, 1);
    UI_WINDOW_OBJECT* picture = w.pictureObject;
    Region client = w.pictureWindow->clientRegion();
    EXPECT_EQ(picture->screen.left, client.left + 28 * 8);
    EXPECT_EQ(picture->screen.top, client.top + 3 * 18);
    // The height must stay in dots. Rounded down to whole cells it would be 11 * 18 = 198, and the
    // last two rows of the picture would be lost.
    EXPECT_EQ(picture->screen.bottom - picture->screen.top + 1, 200) << "not 11 cells of 18";
    EXPECT_LE(picture->screen.bottom, client.bottom) << client.top << ".." << client.bottom;
    bool bottomRowDrawn = true;
    for (int x = 0; x < 240; ++x) {
        bottomRowDrawn &= screen->pixel(picture->screen.left + x, picture->screen.bottom) == BLACK;
    }
    EXPECT_TRUE(bottomRowDrawn) << "the test picture's frame closes its last row";
    w.closeDataWindow();
}

} // namespace

namespace {

// File - Print of a picture on a printer that is a pipe to a print filter.
class PipePrinterPrint : public PictureCommands {
protected:
    void SetUp() override {
        PictureCommands::SetUp();
        // mkdtemp writes the directory's real name over the X characters, so this must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/ql470-pipe-XXXXXX";
        dir = ::mkdtemp(pattern);
        fifo = dir + "/lpt1";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ::setenv("QL470_LPT1", fifo.c_str(), 1);
    }
    void TearDown() override {
        // The hook goes first, because a test's own hook refers to its local variables, which are
        // gone by now if an ASSERT ended the test early. Further down, the pipe is unlinked before
        // rmdir, which removes only an empty directory.
        dos::seams().write = {};
        stopTransfersOnTermination(false);
        reader.close();
        ::unsetenv("QL470_LPT1");
        ::unlink(fifo.c_str());
        ::rmdir(dir.c_str());
        PictureCommands::TearDown();
    }
    // A shown picture whose raster holds form feeds.
    PictureObject& showPicture() {
        MAIN_WIN& w = connectedWindow();
        w.handleEvent(KitEvent(CMD_GET_PICTURE, 0));
        auto* picture = dynamic_cast<PictureObject*>(w.pictureObject);
        EXPECT_NE(picture, nullptr);
        // The bytes are changed in the object itself, so the expected job must be built from
        // picture.stream and not from testPicture. They show whether a form feed inside the raster
        // is taken for the end of the job.
        picture->stream[17] = 0x0C;
        picture->stream[3000] = 0x0C;
        return *picture;
    }
    void startReader() { reader.open(fifo); }
    std::string drain(bool& eof) { return reader.drain(eof); }
    bool printerErrorShown() {
        return frontMessage() == "Printer error detected.\nCheck the printer and try again.";
    }
    std::string dir, fifo;
    PipeReader reader;
};

TEST_F(PipePrinterPrint, ThePictureArrivesAsOneJobAndAReaderThatLeavesIsAPrinterError) {
    PictureObject& picture = showPicture();
    const std::string job =
        std::string(picture.stream, picture.stream + PICTURE_STREAM_SIZE) + "\x0c";
    startReader();
    ASSERT_GE(reader.fd(), 0);
    const std::size_t windows = windowCount();
    // The whole job of 7216 bytes fits into a Linux pipe's usual buffer of 65536 bytes, so the
    // print can finish before drain starts to read.
    main->handleEvent(KitEvent(CMD_PRINT, 0));
    bool eof = false;
    EXPECT_EQ(drain(eof), job) << "the stream and the form feed, the raster's 0x0C included";
    EXPECT_TRUE(eof) << "and the job ended there";
    EXPECT_EQ(windowCount(), windows) << "no message";

    // The filter stops reading after 1000 bytes and closes the pipe.
    std::size_t written = 0;
    // Stands in for write and counts the bytes offered. When 1000 have gone it closes the reading
    // end first, so the next write fails. That byte is counted before the call, which gives 1001.
    // Meeting 1000 exactly relies on bytes going out one at a time.
    dos::seams().write = [&](int fd, const void* p, std::size_t n) -> ssize_t {
        if (written == 1000)
            reader.close();
        written += n;
        return ::write(fd, p, n);
    };
    startReader();
    main->handleEvent(KitEvent(CMD_PRINT, 0)); // the program ignores the SIGPIPE
    dos::seams().write = {};
    EXPECT_EQ(written, 1001u) << "stopped at the first failed byte";
    ASSERT_EQ(windowCount(), windows + 1);
    EXPECT_TRUE(printerErrorShown()) << frontMessage();
    EXPECT_EQ(screen->pointer, PointerShape::normal);

    // The program goes on: the next print reaches a new reader whole.
    startReader();
    main->handleEvent(KitEvent(CMD_PRINT, 0));
    EXPECT_EQ(drain(eof), job);
    EXPECT_TRUE(eof);
}

TEST_F(PipePrinterPrint, NobodyReadingFailsWithinTheBoundOrAtOnceWhenTheProgramMustEnd) {
    showPicture();
    stopTransfersOnTermination(true); // as the program runs
    std::size_t windows = windowCount();
    // No reader ever opens the pipe in this test. The print must keep trying for the whole of
    // PRINTER_WAIT_MS and then give up, with 200 ms allowed for the rest of the work.
    std::int64_t start = clock.peekMs();
    main->handleEvent(KitEvent(CMD_PRINT, 0));
    EXPECT_GE(clock.peekMs() - start, dos::PRINTER_WAIT_MS);
    EXPECT_LT(clock.peekMs() - start, dos::PRINTER_WAIT_MS + 200);
    ASSERT_EQ(windowCount(), windows + 1);
    EXPECT_TRUE(printerErrorShown()) << frontMessage();

    std::raise(SIGTERM);
    // The clock is read again after the signal, so the second print is timed by itself. It must
    // give up early because the program has been told to end.
    start = clock.peekMs();
    main->handleEvent(KitEvent(CMD_PRINT, 0));
    EXPECT_LT(clock.peekMs() - start, 1000);
    KitEvent next;
    ASSERT_EQ(eventManager->getEvent(next, Q_NO_WAIT), 0);
    EXPECT_EQ(next.type, EV_TERMINATE) << "the main loop ends the program next";
}

} // namespace
