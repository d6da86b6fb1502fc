#pragma once
/*
  zoxPlatformCpus: how many CPUs this process may really run on. A machine's
  thread count says nothing of a share of it: a process pinned to two of
  fifteen cores (taskset, a container's cpuset) or held to two cores' time by
  its cgroup gains nothing from fifteen job threads, which only contend.

  The count is the smallest of the machine's threads, the affinity mask and
  the cgroup's quota (cpu.max of the process's group and each group above it,
  rounded up to whole CPUs). The parsing is pure, so tests feed it any text;
  ForThisProcess reads the live values. Any thread.
*/
#include <cstdint>
#include <string_view>

namespace zoxPlatformCpus {

// Whole CPUs allowed by a cgroup v2 "cpu.max" text ("<quota> <period>" or
// "max <period>"); 0 when it sets no limit or cannot be read.
uint32_t FromCpuMax(std::string_view cpuMax);

// The cgroup path of a "/proc/self/cgroup" text's unified ("0::") line, or
// an empty view when it has none.
std::string_view UnifiedGroup(std::string_view procSelfCgroup);

// The smallest of the given limits that are set (0: not set), at least 1.
uint32_t Usable(uint32_t hardwareThreads, uint32_t affinityCpus, uint32_t quotaCpus);

// The CPUs this process may run on now.
uint32_t ForThisProcess();

}  // namespace zoxPlatformCpus
