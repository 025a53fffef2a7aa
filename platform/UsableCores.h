#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace korvel {

/// How many cores this process may use: the processors its affinity mask allows (taskset,
/// cpusets), and no more than its cgroup's CPU quota (a container's or a systemd slice's
/// limit), rounded up. std::thread::hardware_concurrency() counts the machine's processors, so
/// a pool sized by it runs more threads than the process gets cores.
class UsableCores {
public:
    /// The cores the process may use now, at least one.
    static unsigned Count();

    /// The processors in the calling thread's affinity mask; nothing when it cannot be read.
    static std::optional<unsigned> FromAffinity();
    /// The tightest CPU quota, in cores, on the way from the cgroup that @p procSelfCgroup (the
    /// text of /proc/self/cgroup) names up to the root of the hierarchies under @p cgroupRoot
    /// (/sys/fs/cgroup); nothing when no quota is set. Reads cgroup v2's cpu.max and cgroup v1's
    /// cpu.cfs_quota_us and cpu.cfs_period_us.
    static std::optional<double> FromCgroup(const std::filesystem::path& cgroupRoot,
                                            std::string_view procSelfCgroup);
    /// The quota of one cgroup v2 cpu.max text ("150000 100000"; "max 100000" is none).
    static std::optional<double> ParseCpuMax(std::string_view text);
    /// @p processors, no more than @p quota rounded up, at least one.
    static unsigned Combine(std::optional<unsigned> processors, std::optional<double> quota);
};

} // namespace korvel
