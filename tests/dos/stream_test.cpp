/*
 * Checks the DOS file streams against the exact bytes on the host disk: line-end translation in
 * text mode, positions, shared use of the handle, open modes and failed writes. TempDrives::put
 * and get work in binary and bypass the streams under test, so a CR that is added or lost shows
 * up.
 */
#include "dos/file.h"
#include "dos/seams.h"
#include "dos/stream.h"

#include "temp_drives.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class StreamTest : public ::testing::Test {
protected:
    // The write hook is process-wide; left in place it would make writes in later tests fail.
    void TearDown() override { dos::seams().write = nullptr; }
    TempDrives drives;
};

TEST_F(StreamTest, TextStreamsTranslateLineEndsBothWays) {
    {
        // The enclosing block closes the stream, so its buffer is on disk before the file is read
        // back.
        dos::ofstream out("c:\\comm.cfg");
        ASSERT_TRUE(out.is_open());
        out << 0 << '\n' << 9600 << '\n' << 2 << '\n';
    }
    EXPECT_EQ(TempDrives::get(drives.c() / "comm.cfg"), "0\r\n9600\r\n2\r\n");
    dos::ifstream in("C:\\COMM.CFG");
    std::int16_t port = -1, parity = -1;
    std::int32_t baud = -1;
    in >> port >> baud >> parity;
    EXPECT_TRUE(in);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(baud, 9600);
    EXPECT_EQ(parity, 2);

    // Line reads see LF only, and tellg counts the CRs on disk, even when a
    // CR LF straddles the stream's buffer.
    std::string raw(4095, 'x');
    raw += "\r\nnext\r\n";
    TempDrives::put(drives.c() / "big.txt", raw);
    dos::ifstream big("c:\\big.txt");
    std::string line;
    ASSERT_TRUE(std::getline(big, line));
    EXPECT_EQ(line.size(), 4095u);
    // 4095 characters plus CR and LF make 4097 bytes, though the reader saw just one line-end
    // character.
    EXPECT_EQ(static_cast<long>(big.tellg()), 4097);
    ASSERT_TRUE(std::getline(big, line));
    EXPECT_EQ(line, "next");
}

TEST_F(StreamTest, TextReadPositionsMatchTheBytesOnDisk) {
    // Line ends and lone CRs on both sides of the stream's 4096-byte buffer.
    for (std::size_t pad : {4094u, 4095u, 4096u}) {
        // With 4094 the first CR LF ends the buffer, with 4095 it is split, and with 4096 it opens
        // the next one. The lone CRs must come through as they are.
        std::string raw = std::string(pad, 'x') + "\r\n\rZ\r\n\r";
        TempDrives::put(drives.c() / "pos.txt", raw);
        dos::ifstream in("c:\\pos.txt");
        std::size_t rawPos = 0;
        std::string got;
        char c;
        while (in.get(c)) {
            got += c;
            // At the final CR the index rawPos + 1 equals raw.size(), where std::string yields a
            // null character, so that CR counts as one byte.
            rawPos += (raw[rawPos] == '\r' && raw[rawPos + 1] == '\n') ? 2 : 1;
            ASSERT_EQ(static_cast<std::size_t>(in.tellg()), rawPos) << pad << " at " << got.size();
        }
        EXPECT_EQ(got, std::string(pad, 'x') + "\n\rZ\n\r") << pad;
    }
}

TEST_F(StreamTest, BinaryReadWriteStreamSharesOnePositionWithItsHandle) {
    TempDrives::put(drives.c() / "trend.tmp", std::string(30, '.'));
    dos::fstream f("c:\\trend.tmp", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open());
    char c = 0;
    f.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<long>(f.tellg()), 30);
    f << "tail\n";
    f.seekp(23); // flushes what the stream holds
    // Writes at offset 23 because the seek moved the handle as well. The file then holds 23 dots,
    // HDR, the 4 dots left of the original 30 and the 5 bytes of the tail: 35 in all.
    ASSERT_EQ(dos::write(f.fd(), "HDR", 3), 3);
    f.seekg(0);
    std::string all(35, '\0');
    f.read(all.data(), 35);
    EXPECT_EQ(all, std::string(23, '.') + "HDR...." + "tail\n");
    f.clear();
    f.seekg(2);
    f.get(c);
    // The read took offset 2, so the position is 3 and '!' replaces the fourth byte.
    f.seekp(0, std::ios::cur); // switch to writing at the read position
    f << '!';
    f.close();
    EXPECT_EQ(TempDrives::get(drives.c() / "trend.tmp").substr(0, 5), "...!.");
}

TEST_F(StreamTest, InOutNeedsAnExistingFileAndOutCreatesOne) {
    dos::fstream f("c:\\none.47t", std::ios::in | std::ios::out | std::ios::binary);
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(f.fail());
    EXPECT_EQ(errno, ENOENT);
    // Adding trunc is what lets a read-write open create the missing file.
    dos::fstream g("c:\\none.47t",
                   std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    EXPECT_TRUE(g.is_open());
    dos::ofstream a("c:\\app.log", std::ios::app);
    a << "1\n";
    a.close();
    a.open("c:\\app.log", std::ios::app);
    a << "2\n";
    a.close();
    EXPECT_EQ(TempDrives::get(drives.c() / "app.log"), "1\r\n2\r\n");
}

TEST_F(StreamTest, AFailedFlushSetsBadbitWithEnospc) {
    // Takes at most 3 bytes per call and fails once 3 or fewer are offered. Ten bytes, with the
    // rest offered again each time, go as 10, 7, 4 and then 1, which fails.
    dos::seams().write = [](int fd, const void* p, std::size_t n) -> ssize_t {
        if (n > 3)
            return ::write(fd, p, 3);
        errno = ENOSPC;
        return -1;
    };
    dos::fstream f("c:\\t.47t", std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    f << "0123456789";
    // The bytes may still sit in the stream's buffer, so the error is checked only after a flush.
    f.flush();
    EXPECT_TRUE(f.bad());
    EXPECT_EQ(errno, ENOSPC);
}

} // namespace
