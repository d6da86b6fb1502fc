#pragma once
// Forward declarations of the growable array, for headers that only pass arrays by reference.

class zoxHeapAllocator;

template <typename T, typename Allocator = zoxHeapAllocator>
class zoxArray;
