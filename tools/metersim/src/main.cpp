// metersim: a simulated meter on pseudo-terminals, for tests and for trying the
// workstation without a meter. Runs until SIGTERM or SIGINT.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "metersim/meter_simulator.h"
#include "serial/termios_speed.h"

namespace {

// Setups 0..7 of a line, each as DIR/memory-N.bin (through a temporary file, so a
// reader never sees half a block).
void writeMemories(const std::string& dir, const metersim::MeterSimulator& sim) {
    for (int n = 0; n <= 7; ++n) {
        std::string path = dir + "/memory-" + std::to_string(n) + ".bin";
        std::string tmp = path + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            const metersim::SetupBlock& b = sim.setup(n);
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
        // The inner block has closed the stream by now, so its buffered bytes are in the temporary
        // file. Renaming before that could put a short block under the final name.
        std::rename(tmp.c_str(), path.c_str());
    }
}

// The handler writes to end 1 and main's loop polls and reads end 0. The pipe has to exist before
// the handlers are installed.
int signalPipe[2] = {-1, -1};

// The signal pipe's bytes: end the simulator, or press the meter's trend key.
constexpr char kStopByte = 1;
constexpr char kTrendKeyByte = 2;

// A signal can arrive in the middle of any library call, so the handler only does a write(), which
// is allowed there, and leaves the change of state to main's loop. The pipe is non-blocking: if it
// were full, the byte would be dropped rather than the handler hang.
void onSignal(int signo) {
    char c = signo == SIGUSR1 ? kTrendKeyByte : kStopByte;
    ssize_t ignored = write(signalPipe[1], &c, 1);
    (void)ignored;
}

// The monotonic clock keeps pacing and trend intervals steady when the system time is set.
// Fractions matter, because a byte at 9600 baud takes only about 1.04 ms.
double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// False means that the file could not be opened. An empty file gives true and no bytes, so callers
// check the size themselves.
bool readFile(const char* path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One pseudo-terminal with its meter.
struct Line {
    int master = -1;
    int slave = -1; // held open so the pty survives the other side closing and reopening
    std::string slavePath;
    std::string linkPath;
    metersim::MeterSimulator sim;
    // What is still to be sent; bytes are erased from the front chunk as they leave. An empty
    // queue means the line is idle, and only then is a trend reading added.
    std::deque<metersim::Chunk> out;
    // The earliest time, on the nowMs() clock, at which the next byte may leave. It moves on by
    // one byte time for each byte written.
    double nextByteMs = 0;
    // Moves on by whole intervals rather than to the current time, so late wake-ups do not add up
    // to a drift.
    double lastTrendMs = 0;
    std::uint32_t trendCount = 0;
    std::uint32_t storedWritten = 0; // "PM" blocks already written out

    explicit Line(const metersim::Config& c) : sim(c) {}

    // The settings read through the master are those the other side has set on the slave, so this
    // tells whether it talks at the meter's rate. Both directions must match, and settings that
    // cannot be read count as a wrong rate.
    bool rightBaud() const {
        termios t{};
        if (tcgetattr(master, &t) != 0)
            return false;
        speed_t want = serial::termiosSpeed(sim.config().baud);
        return cfgetospeed(&t) == want && cfgetispeed(&t) == want;
    }
};

// The order is fixed: the slave can be opened only after grantpt and unlockpt have succeeded on
// the master.
bool openLine(Line& l) {
    l.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.master < 0 || grantpt(l.master) != 0 || unlockpt(l.master) != 0)
        return false;
    const char* name = ptsname(l.master);
    if (!name)
        return false;
    l.slavePath = name;
    l.slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (l.slave < 0)
        return false;
    // Raw mode keeps the terminal layer from echoing bytes or translating line ends, which would
    // spoil binary replies. The speed starts at the meter's own, so rightBaud() can hold before
    // the other side sets anything.
    termios t{};
    tcgetattr(l.slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, serial::termiosSpeed(l.sim.config().baud));
    cfsetospeed(&t, serial::termiosSpeed(l.sim.config().baud));
    tcsetattr(l.slave, TCSANOW, &t);
    return true;
}

bool makeLink(Line& l) {
    if (l.linkPath.empty())
        return true;
    // lstat looks at the link itself, so a link left over with no target is also found and
    // replaced. Anything other than a link is refused and left alone. The old link must go first
    // because symlink() fails on an existing name.
    struct stat st {};
    if (lstat(l.linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "metersim: %s exists and is not a symbolic link\n",
                         l.linkPath.c_str());
            return false;
        }
        unlink(l.linkPath.c_str());
    }
    if (symlink(l.slavePath.c_str(), l.linkPath.c_str()) != 0) {
        std::fprintf(stderr, "metersim: cannot link %s: %s\n", l.linkPath.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// Reads and answers whatever the other side has sent (the master is non-blocking).
void takeInput(Line& l, const std::string& memoriesDir) {
    // Reads until nothing is left, so that one pass takes in the whole command even if it is
    // longer than the buffer. With no input waiting, the non-blocking read returns -1 and ends the
    // loop.
    for (;;) {
        std::uint8_t buf[4096];
        ssize_t r = read(l.master, buf, sizeof buf);
        if (r <= 0)
            return;
        if (!l.rightBaud()) {
            l.sim.reset(); // at another rate the meter receives only noise
            continue;
        }
        std::vector<metersim::Chunk> reply =
            l.sim.receive(buf, static_cast<std::size_t>(r), static_cast<std::int64_t>(nowMs()));
        // Several blocks stored by one receive() call cause a single write, as the files take the
        // simulator's current setups. The directory is empty for the second line, so only COM1's
        // memories are written.
        if (!memoriesDir.empty() && l.sim.storedCount() != l.storedWritten) {
            l.storedWritten = l.sim.storedCount();
            writeMemories(memoriesDir, l.sim);
        }
        // Input that draws no answer leaves a reply in progress running. When a reply is replaced,
        // nextByteMs stays as it is, because the last byte sent still occupies the wire until
        // then.
        if (!reply.empty()) {
            if (l.out.empty())
                l.nextByteMs = std::max(l.nextByteMs, nowMs()); // the line was idle
            l.out.clear(); // a new command ends whatever reply was still going out
            l.out.insert(l.out.end(), reply.begin(), reply.end());
        }
    }
}

void usage() {
    std::puts("usage: metersim [options]\n"
              "  --link PATH        symbolic link to the COM1 pseudo-terminal\n"
              "  --com2-link PATH   open a second pseudo-terminal for COM2 and link it\n"
              "  --com2             open a second pseudo-terminal without a link\n"
              "  --baud N           the meter's baud rate (1200..19200, default 9600)\n"
              "  --identity TEXT    the \"ID\" reply: model,version,serial\n"
              "  --setup N FILE     setup N (0..7) from a 176-byte block or a .47c file\n"
              "  --picture FILE     the \"QP 2\" stream from a .47s file (its last 7215 bytes)\n"
              "  --memories DIR     write setups 0..7 to DIR/memory-N.bin at start and after each\n"
              "                     \"PM n\"\n"
              "  --scale F          the threshold scale in the \"QW 0\" reply (default 1.0)\n"
              "  --trend MS         send a reading line every MS milliseconds\n"
              "  --trend-paused     send reading lines only after SIGUSR1; every SIGUSR1\n"
              "                     starts or stops them, as the meter's own trend key\n"
              "  --full-speed       do not pace output to the baud rate\n"
              "  --silent           answer nothing\n"
              "  --nak              acknowledge with \"1\"\n"
              "  --cut N            cut every reply short after N bytes\n"
              "  --stall MS         pause MS milliseconds in the middle of every reply\n"
              "  --stray TEXT       send TEXT before every acknowledge");
}

} // namespace

int main(int argc, char** argv) {
    metersim::Config config;
    std::string link1, link2, memoriesDir;
    bool second = false;
    bool fullSpeed = false;
    bool trendOn = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value, so the loop does not take it for an option. It ends the program
        // with status 2 if no argument is left.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "metersim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link") {
            link1 = value();
        } else if (a == "--com2-link") {
            link2 = value();
            second = true;
        } else if (a == "--com2") {
            second = true;
        } else if (a == "--baud") {
            config.baud = std::atoi(value());
            if (serial::termiosSpeed(config.baud) == B0) {
                std::fprintf(stderr, "metersim: unsupported baud rate\n");
                return 2;
            }
        } else if (a == "--identity") {
            config.identity = value();
        } else if (a == "--setup") {
            // The two calls stand in separate statements because each takes the next argument:
            // first N, then FILE.
            int n = std::atoi(value());
            const char* path = value();
            std::vector<std::uint8_t> data;
            if (n < 0 || n > 7 || !readFile(path, data) || data.size() < metersim::kSetupSize) {
                std::fprintf(stderr, "metersim: cannot use setup file %s\n", path);
                return 2;
            }
            // The block is taken from the end of the file, so a bare block and a longer file that
            // ends in one both work. Of 200 bytes, for example, bytes 24 to 199 are used.
            std::copy(data.end() - metersim::kSetupSize, data.end(),
                      config.setups[static_cast<std::size_t>(n)].begin());
        } else if (a == "--picture") {
            const char* path = value();
            std::vector<std::uint8_t> data;
            if (!readFile(path, data) || data.size() < metersim::kPictureSize) {
                std::fprintf(stderr, "metersim: cannot use picture file %s\n", path);
                return 2;
            }
            config.picture.assign(data.end() - metersim::kPictureSize, data.end());
        } else if (a == "--memories") {
            memoriesDir = value();
        } else if (a == "--scale") {
            config.scale = std::strtof(value(), nullptr);
        } else if (a == "--trend") {
            // Text that is not a number gives 0, which means no trend readings.
            config.trendIntervalMs = std::atoi(value());
        } else if (a == "--trend-paused") {
            trendOn = false;
        } else if (a == "--full-speed") {
            fullSpeed = true;
        } else if (a == "--silent") {
            config.silent = true;
        } else if (a == "--nak") {
            config.nak = true;
        } else if (a == "--cut") {
            config.cutAfter = std::atoi(value());
        } else if (a == "--stall") {
            config.stallMs = std::atoi(value());
        } else if (a == "--stray") {
            config.stray = value();
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "metersim: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }

    // Made before the handlers below, which write to it. Being non-blocking also lets the loop
    // that empties the pipe stop when no byte is left.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::vector<Line> lines;
    lines.reserve(2);
    // Each line holds its own copy of the configuration, so a setup stored over COM2 does not
    // change COM1's.
    lines.emplace_back(config);
    lines[0].linkPath = link1;
    if (second) {
        lines.emplace_back(config);
        lines[1].linkPath = link2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!openLine(lines[i]) || !makeLink(lines[i])) {
            std::fprintf(stderr, "metersim: cannot set up a pseudo-terminal\n");
            return 1;
        }
        std::printf("QL470_COM%zu=%s\n", i + 1,
                    lines[i].linkPath.empty() ? lines[i].slavePath.c_str()
                                              : lines[i].linkPath.c_str());
    }
    // Output to a pipe or file is buffered, and the loop below may run for a long time. Without
    // the flush, a program waiting for these names would not see them.
    std::fflush(stdout);

    if (!memoriesDir.empty())
        writeMemories(memoriesDir, lines[0].sim);

    // Ten bit times per byte, in milliseconds: about 1.04 at 9600 baud and 8.33 at 1200.
    const double byteMs = 10000.0 / config.baud;
    double start = nowMs();
    for (Line& l : lines)
        l.lastTrendMs = start;

    for (;;) {
        // A command that has arrived is answered before anything more goes out, as
        // the meter hears it the moment it is sent: a pass that woke late to pace
        // output must not slip a burst of reading-line bytes in ahead of its
        // acknowledge.
        for (std::size_t i = 0; i < lines.size(); ++i)
            takeInput(lines[i], i == 0 ? memoriesDir : std::string());
        double now = nowMs();
        // The longest sleep is a minute. Trend times and paced bytes below only bring the wake-up
        // forward.
        double wakeAt = now + 60000.0;
        std::vector<pollfd> fds;
        // The signal pipe must stay the first entry, since the code after poll() looks for it in
        // fds[0].
        fds.push_back({signalPipe[0], POLLIN, 0});
        for (Line& l : lines) {
            // Trend readings, sent only while the other side listens at the meter's rate.
            if (config.trendIntervalMs > 0 && !config.silent && trendOn) {
                // Each overdue interval is used up, but at most one reading is queued, as the
                // queue is no longer empty after it. With an interval of 100, a last time of 0 and
                // now at 350, the first pass queues a line, two more pass without one, and the
                // next is due at 400. Skipped intervals do not use up a trendCount number.
                while (now - l.lastTrendMs >= config.trendIntervalMs) {
                    l.lastTrendMs += config.trendIntervalMs;
                    if (!l.rightBaud() || !l.out.empty())
                        continue;
                    time_t t = time(nullptr);
                    tm local{};
                    localtime_r(&t, &local);
                    std::string s = l.sim.trendLine(
                        l.trendCount++, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
                    l.nextByteMs = std::max(l.nextByteMs, now); // the line was idle
                    l.out.push_back({0, {s.begin(), s.end()}});
                }
                wakeAt = std::min(wakeAt, l.lastTrendMs + config.trendIntervalMs);
            }
            // Paced output: byte k of a burst leaves 10 bit times after byte k - 1.
            bool wantOut = false;
            while (!l.out.empty()) {
                metersim::Chunk& c = l.out.front();
                // The pause is moved into the deadline and then zeroed, or it would be added again
                // each time the loop returns to this chunk.
                if (c.pauseMs > 0) {
                    l.nextByteMs = std::max(l.nextByteMs, now) + c.pauseMs;
                    c.pauseMs = 0;
                }
                // Tested after the pause is taken over, so a chunk without bytes can still delay
                // the one behind it.
                if (c.bytes.empty()) {
                    l.out.pop_front();
                    continue;
                }
                std::size_t due = c.bytes.size();
                if (!fullSpeed) {
                    if (now < l.nextByteMs) {
                        wakeAt = std::min(wakeAt, l.nextByteMs);
                        break;
                    }
                    // One byte is due at the deadline and another for each full byte time since.
                    // At 9600 baud and 5.5 ms past it, 5.5 / 1.04 gives 5 whole byte times, so 6
                    // bytes go out at once and make up for a late wake-up.
                    due =
                        std::min(due, static_cast<std::size_t>((now - l.nextByteMs) / byteMs) + 1);
                }
                ssize_t w = write(l.master, c.bytes.data(), due);
                // EAGAIN means the terminal's buffer is full: the bytes stay queued and POLLOUT
                // wakes the loop when there is room.
                if (w < 0) {
                    if (errno == EAGAIN || errno == EINTR)
                        wantOut = true;
                    break;
                }
                c.bytes.erase(c.bytes.begin(), c.bytes.begin() + w);
                // Counting from the old deadline, not from now, keeps the average rate right.
                // After the 6 bytes of the example above it stands at 6.25 ms, so at 5.5 ms the
                // loop waits.
                l.nextByteMs += byteMs * static_cast<double>(w);
                if (static_cast<std::size_t>(w) < due) {
                    wantOut = true;
                    break;
                }
            }
            // Input is always watched, so a command ends the sleep even while output waits for its
            // time.
            fds.push_back({l.master, static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0});
        }
        // Rounded up because poll() takes whole milliseconds; rounding down would make it return
        // at once, over and over, just before a deadline. The lower bound of 0 matters as well,
        // since a negative timeout would wait without end.
        int timeout = static_cast<int>(std::ceil(std::max(0.0, wakeAt - nowMs())));
        int n = poll(fds.data(), fds.size(), timeout);
        // A signal can interrupt poll() itself. Its byte is still in the pipe, and revents is
        // still 0 from the setup above, so the next pass picks it up.
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char c = 0;
            bool stop = false;
            // Empties the pipe even after a stop byte. Two key presses that arrive together switch
            // the trend twice and so leave it as it was.
            while (read(signalPipe[0], &c, 1) == 1) {
                if (c != kTrendKeyByte) {
                    stop = true;
                    continue;
                }
                trendOn = !trendOn;
                // Without this restart, the time spent paused would count as overdue intervals and
                // a reading would go out at once.
                for (Line& l : lines)
                    l.lastTrendMs = nowMs(); // the first line one interval after the key
            }
            if (stop)
                break;
        }
    }

    // The pseudo-terminals vanish with the process, so links left behind would point at nothing,
    // or at a later terminal of the same name.
    for (Line& l : lines) {
        if (!l.linkPath.empty())
            unlink(l.linkPath.c_str());
    }
    return 0;
}
