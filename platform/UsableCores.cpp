/*
 * Works out how many cores the process may use from its CPU affinity mask and its cgroup CPU
 * quotas. Count reads the process's cgroup list and passes it to FromCgroup, which sends each
 * usable line to V2Quota or V1Quota; these climb from the named folder to the top, and KeepTighter
 * retains the smallest quota met. A source that cannot be read or parsed gives no value rather
 * than an error, and Combine turns what is left into a count of at least one.
 */
#include "platform/UsableCores.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace {

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<long long> ParseWhole(std::string_view text) {
    text = Trimmed(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "max" and "12x" give nothing, while "-1" is read as a
    // value.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> QuotaOf(long long quota, long long period) {
    // A quota of -1 is how cgroup v1 writes no limit; the period check also keeps the division
    // from a zero divisor.
    if (quota <= 0 || period <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(quota) / static_cast<double>(period);
}

void KeepTighter(std::optional<double>& tightest, std::optional<double> quota) {
    if (quota && (!tightest || *quota < *tightest)) {
        tightest = quota;
    }
}

/// The folders from @p leaf up to @p top, leaf first. The cgroup path comes from the kernel,
/// but a ".." in it would still leave the hierarchy, so such a path is not followed.
std::vector<std::filesystem::path> FoldersUp(const std::filesystem::path& top, std::string_view cgroup) {
    std::vector<std::filesystem::path> folders;
    // Taken without its leading slash, since joining an absolute path to top would replace top.
    // "/a/b" then gives top/a/b, top/a and top itself.
    std::filesystem::path relative = std::filesystem::path(cgroup).relative_path();
    for (const auto& part : relative) {
        if (part == "..") {
            return {top};
        }
    }
    for (;;) {
        folders.push_back(top / relative);
        if (relative.empty()) {
            return folders;
        }
        relative = relative.parent_path();
    }
}

std::optional<double> V2Quota(const std::filesystem::path& top, std::string_view cgroup) {
    std::optional<double> tightest;
    for (const auto& folder : FoldersUp(top, cgroup)) {
        // A parent's limit binds its children too, so a folder without the file is passed over and
        // the climb goes on.
        if (const auto text = ReadSmallFile(folder / "cpu.max")) {
            KeepTighter(tightest, UsableCores::ParseCpuMax(*text));
        }
    }
    return tightest;
}

std::optional<double> V1Quota(const std::filesystem::path& top, std::string_view cgroup) {
    std::optional<double> tightest;
    for (const auto& folder : FoldersUp(top, cgroup)) {
        const auto quota = ReadSmallFile(folder / "cpu.cfs_quota_us");
        const auto period = ReadSmallFile(folder / "cpu.cfs_period_us");
        if (!quota || !period) {
            continue;
        }
        const auto q = ParseWhole(*quota);
        const auto p = ParseWhole(*period);
        if (q && p) {
            KeepTighter(tightest, QuotaOf(*q, *p));
        }
    }
    return tightest;
}

bool HasController(std::string_view controllers, std::string_view wanted) {
    while (!controllers.empty()) {
        const std::size_t comma = controllers.find(',');
        // Whole names are compared, so "cpuset" or "cpuacct" does not pass for "cpu"; without a
        // comma, substr takes all that is left.
        if (controllers.substr(0, comma) == wanted) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

unsigned UsableCores::Count() {
    const auto text = ReadSmallFile("/proc/self/cgroup");
    return Combine(FromAffinity(), FromCgroup("/sys/fs/cgroup", text.value_or("")));
}

std::optional<unsigned> UsableCores::FromAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // 0 means the calling thread. The call fails when the kernel's mask does not fit cpu_set_t,
    // and Combine then falls back on hardware_concurrency().
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return std::nullopt;
    }
    const int count = CPU_COUNT(&set);
    if (count <= 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(count);
}

std::optional<double> UsableCores::FromCgroup(const std::filesystem::path& cgroupRoot,
                                              std::string_view procSelfCgroup) {
    std::optional<double> tightest;
    std::istringstream lines{std::string(procSelfCgroup)};
    std::string line;
    // Each line is "id:controllers:path"; cgroup v2's is "0::path" and its files are at the root.
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        // "4:cpu,cpuacct:/a" gives the controllers "cpu,cpuacct" and the path "/a"; only the first
        // two colons split, so one within the path stays.
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const std::string_view path = std::string_view(line).substr(second + 1);
        if (controllers.empty()) {
            KeepTighter(tightest, V2Quota(cgroupRoot, path));
        } else if (HasController(controllers, "cpu")) {
            // The v1 folder is looked up under the whole controller list as written, such as
            // "cpu,cpuacct".
            KeepTighter(tightest, V1Quota(cgroupRoot / std::string(controllers), path));
        }
    }
    return tightest;
}

std::optional<double> UsableCores::ParseCpuMax(std::string_view text) {
    text = Trimmed(text);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto quota = ParseWhole(text.substr(0, space)); // "max" reads as none
    const auto period = ParseWhole(text.substr(space + 1));
    if (!quota || !period) {
        return std::nullopt;
    }
    return QuotaOf(*quota, *period);
}

unsigned UsableCores::Combine(std::optional<unsigned> processors, std::optional<double> quota) {
    // hardware_concurrency() may answer 0 when the number is unknown, hence the floor of 1.
    unsigned cores = processors.value_or(std::max(std::thread::hardware_concurrency(), 1u));
    if (quota) {
        // 1.5 becomes 2 and 0.25 becomes 1; the small subtraction keeps a quotient a hair above a
        // whole number, such as 2.0000000001, from counting as 3.
        const double rounded = std::ceil(*quota - 1e-9);
        cores = std::min(cores, static_cast<unsigned>(std::max(rounded, 1.0)));
    }
    return std::max(cores, 1u);
}

} // namespace korvel
