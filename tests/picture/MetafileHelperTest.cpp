#include "MetafileHelper.h"

#include "Metafiles.h"
#include "PictureLoader.h"
#include "QuizError.h"
#include "TempFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::TempFolder;

const QSize kShown(97, 89);

std::string errorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const QuizError& error) {
        return error.what();
    }
    return "loaded";
}

// Stand-ins for the helper, each failing its own way, tell what the quiz makes of each: a helper
// that waits for ever, one that dies, one that answers too much, too little or the wrong size.
// The helper's process is gone when the report comes, and a window waiting out the deadline had
// its turns meanwhile.
TEST(MetafileHelper, AHelperThatFailsInAnyWayGivesTheDamagedPictureReport) {
    TempFolder folder;
    folder.write("small.wmf", test::wmfPicture(40, 30, {1, 1, 9, 9, 0}));
    const std::string pid = folder / "pid";
    struct Case {
        const char* what;
        std::string script;
        bool waitsForTheDeadline = false;
    };
    const Case cases[] = {
        {"waits for ever", "exec sleep 1000", true},
        {"closes its output and goes on", "exec >&-; exec sleep 1000", true},
        {"dies of a signal", "kill -SEGV $$"},
        {"answers nothing", "exit 0"},
        {"answers without end", "exec cat /dev/zero"},
        {"answers a picture larger than asked", R"(printf 'QVMF\142\0\0\0\1\0\0\0'; exit 0)"},
        {"answers fewer pixels than it says", R"(printf 'QVMF\1\0\0\0\1\0\0\0ab'; exit 0)"},
        {"answers more pixels than it says", R"(printf 'QVMF\1\0\0\0\1\0\0\0abcdefgh'; exit 0)"},
        {"answers, then fails", R"(printf 'QVMF\1\0\0\0\1\0\0\0abcd'; exit 1)"},
        {"answers well", R"(printf 'QVMF\1\0\0\0\1\0\0\0\1\2\3\4'; exit 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string helper = folder / "helper";
        std::filesystem::remove(helper);
        folder.write("helper", "#!/bin/sh\necho $$ >'" + pid + "'\n" + c.script + "\n");
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        const int fd = ::open((folder / "small.wmf").c_str(), O_RDONLY | O_CLOEXEC);
        int turns = 0;
        QImage drawn;
        const std::string error = errorOf([&] {
            drawn = drawMetafileInHelper(
                fd, "wmf", MetafileFit::Corner, kShown, [&] { ++turns; }, helper);
        });
        ::close(fd);
        if (std::string(c.what) == "answers well") {
            EXPECT_EQ(error, "loaded");
            EXPECT_EQ(drawn.size(), QSize(1, 1));
            EXPECT_EQ(drawn.pixel(0, 0), 0x04030201u);
        } else {
            EXPECT_EQ(error, "Metafile is not valid");
        }
        if (c.waitsForTheDeadline) {
            EXPECT_GT(turns, 0);
        }
        const pid_t child = std::stoi(folder.read("pid"));
        EXPECT_EQ(::kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_EQ(errorOf([&] {
                  drawMetafileInHelper(0, "wmf", MetafileFit::Corner, kShown, {},
                                       folder / "no helper");
              }),
              "Cannot open file \"" + folder / "no helper" + "\". No such file or directory");
}

// Windows metafiles of about a hundred bytes that libwmf would fill for ever: a rectangle, a
// polygon, a pie and a rounded rectangle across all 65,536 units of a frame of one pixel, and an
// enhanced metafile within every bound that takes longer than the helper's second to draw. Each
// is the damaged-picture report, in the quiz and in the deck tool.
TEST(MetafileHelper, HostileMetafilesEndWithinTheHelpersBoundAsDamagedPictures) {
    TempFolder folder;
    folder.write("rectangle.wmf", test::wmfShape(1, 1, 0, 0x041B, {32767, 32767, -32768, -32768}));
    folder.write("polygon.wmf",
                 test::wmfShape(1, 1, 0, 0x0324, {3, -32768, -32768, 32767, -32768, 32767, 32767}));
    folder.write("pie.wmf", test::wmfShape(1, 1, 0, 0x081A,
                                           {0, 32767, 32767, 0, 32767, 32767, -32768, -32768}));
    folder.write("rounded.wmf",
                 test::wmfShape(1, 1, 0, 0x061C, {100, 100, 32767, 32767, -32768, -32768}));
    // As many records as are allowed, each a polygon over the whole of a picture as large as
    // is allowed: the corner on show is small, but Qt reads and draws every path.
    const std::string emf = test::emfPicture(16000, 16000, {0, 0, 16000, 16000, 0x00FF00});
    std::string slow = emf.substr(0, emf.size() - 20);
    int records = 0;
    const auto put32 = [](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out += char(value >> (8 * i));
    };
    for (; records < 49000; ++records) {
        constexpr int kPoints = 16;
        put32(slow, 3);                             // EMR_POLYGON
        put32(slow, 28 + 8 * kPoints);              // its size
        for (const int edge : {0, 0, 16000, 16000}) // bounds
            put32(slow, std::uint32_t(edge));
        put32(slow, kPoints);
        for (int i = 0; i < kPoints; ++i) {
            put32(slow, std::uint32_t((i * 7919 + records) % 16000));
            put32(slow, std::uint32_t((i * 104729 + records * 3) % 16000));
        }
    }
    slow += emf.substr(emf.size() - 20);
    const auto set32 = [](std::string& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(value >> (8 * i));
    };
    set32(slow, 48, std::uint32_t(slow.size()));
    set32(slow, 52, std::uint32_t(records + 6));
    folder.write("slow.emf", slow);
    for (const char* name :
         {"rectangle.wmf", "polygon.wmf", "pie.wmf", "rounded.wmf", "slow.emf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { loadPictureFile(folder / name, kShown); }),
                  "Metafile is not valid");
        EXPECT_EQ(errorOf([&] { loadMetafileToFit(folder / name, kShown); }),
                  "Metafile is not valid");
    }
}

} // namespace
} // namespace quorvals
