#include <fstream>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/UsableCores.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(UsableCores, ReadsCgroupV2Quotas) {
    struct Case {
        const char* text;
        std::optional<double> cores;
    } const cases[] = {
        {"max 100000\n", std::nullopt}, {"150000 100000\n", 1.5},   {"200000 100000", 2.0},
        {"50000 100000\n", 0.5},        {"", std::nullopt},         {"junk", std::nullopt},
        {"-1 100000", std::nullopt},    {"100000 0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsableCores::ParseCpuMax(c.text), c.cores) << c.text;
    }
}

TEST(UsableCores, TakesTheTightestQuotaOnTheWayUp) {
    const test::TempDir root;
    // A v2 hierarchy where the parent slice is tighter than the process's own group.
    WriteText(root / "user.slice/cpu.max", "200000 100000\n");
    WriteText(root / "user.slice/app.scope/cpu.max", "max 100000\n");
    EXPECT_EQ(UsableCores::FromCgroup(root.path(), "0::/user.slice/app.scope\n"), 2.0);
    // A container sees its own group as the root.
    WriteText(root / "cpu.max", "150000 100000\n");
    EXPECT_EQ(UsableCores::FromCgroup(root.path(), "0::/\n"), 1.5);
    // A path that climbs out of the hierarchy is not followed past its root.
    EXPECT_EQ(UsableCores::FromCgroup(root.path(), "0::/../../etc\n"), 1.5);

    // cgroup v1 keeps the cpu controller in a folder named after its controllers.
    const test::TempDir v1;
    WriteText(v1 / "cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "300000\n");
    WriteText(v1 / "cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n");
    WriteText(v1 / "cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    WriteText(v1 / "cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(UsableCores::FromCgroup(v1.path(), "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n"), 3.0);
    EXPECT_EQ(UsableCores::FromCgroup(v1.path(), "12:memory:/docker/abc\n"), std::nullopt);
    EXPECT_EQ(UsableCores::FromCgroup(v1.path(), ""), std::nullopt);
}

TEST(UsableCores, CombinesTheMaskAndTheQuota) {
    EXPECT_EQ(UsableCores::Combine(2u, std::nullopt), 2u);
    EXPECT_EQ(UsableCores::Combine(8u, 1.5), 2u);
    EXPECT_EQ(UsableCores::Combine(8u, 0.2), 1u);
    EXPECT_EQ(UsableCores::Combine(2u, 4.0), 2u);
    EXPECT_EQ(UsableCores::Combine(8u, 3.0), 3u);
    EXPECT_GE(UsableCores::Combine(std::nullopt, std::nullopt), 1u);
}

TEST(UsableCores, CountsTheAffinityMask) {
    // A thread held to one processor (as taskset holds a process) may use one core, whatever
    // the machine has.
    unsigned counted = 0;
    std::thread held([&counted] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        counted = UsableCores::Count();
    });
    held.join();
    EXPECT_EQ(counted, 1u);
}

} // namespace
} // namespace korvel
