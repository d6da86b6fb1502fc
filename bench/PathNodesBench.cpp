// The path nodes' distance table against a shortest-path reference.
//
// A 16 x 16 grid of nodes 256 apart, each linked to its four neighbours and,
// in a fixed pattern, to up to four diagonal ones (4 to 8 links a node), a
// few links one way only. SetNetworkDistances fills the node-count square
// table; the reference runs a textbook search from every node (a priority
// queue over adjacency lists) with the same link lengths. Both tables must be
// equal, entry for entry, before either is timed, and the table must take at
// most twice the reference's time (the better of five passes each, in thread
// processor time); either failure is reported as an error.
#include "BenchHelpers.h"

#include "game/level/zoxMorvanePathNodes.h"
#include "math/zoxMath.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

namespace PathNodesBench {

namespace {

constexpr uint32_t kSide = 16;
constexpr uint32_t kNodes = kSide * kSide;

void BuildGrid(zoxMorvaneNodeManager& manager) {
	manager.InitGraph(kNodes);
	for (uint32_t y = 0; y < kSide; ++y) {
		for (uint32_t x = 0; x < kSide; ++x) {
			zoxMorvaneNode& node = manager.Node(y * kSide + x);
			node.origin = zoxVec3(256.0f * static_cast<float>(x), 256.0f * static_cast<float>(y),
				static_cast<float>((x * 7 + y * 3) % 5) * 32.0f);
			node.networkMask = 1;
		}
	}
	for (uint32_t y = 0; y < kSide; ++y) {
		for (uint32_t x = 0; x < kSide; ++x) {
			zoxMorvaneNode& node = manager.Node(y * kSide + x);
			const int32_t steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
			const uint32_t diagonals = (x + 2 * y) % 5;  // 0 to 4
			for (uint32_t s = 0; s < 4 + diagonals; ++s) {
				const int32_t nx = static_cast<int32_t>(x) + steps[s][0];
				const int32_t ny = static_cast<int32_t>(y) + steps[s][1];
				if (nx < 0 || ny < 0 || nx >= static_cast<int32_t>(kSide) || ny >= static_cast<int32_t>(kSide)) {
					continue;
				}
				// Every seventh straight link back is missing: some ways are one-way.
				if (s == 1 && (x * kSide + y) % 7 == 0) {
					continue;
				}
				node.links.Add(&manager.Node(static_cast<uint32_t>(ny) * kSide + static_cast<uint32_t>(nx)));
			}
		}
	}
}

// The same length the table uses: the collision code's fast root.
float LinkLength(const zoxVec3& a, const zoxVec3& b) {
	const zoxVec3 delta = a - b;
	const float squared = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
	return squared * zoxMath::InvSqrt(squared);
}

struct reference_s {
	std::vector<std::vector<std::pair<uint32_t, float>>> adjacency;
	std::vector<std::vector<float>> table;
};

reference_s MakeReference(const zoxMorvaneNodeManager& manager) {
	reference_s reference;
	reference.adjacency.resize(manager.Count());
	for (uint32_t i = 0; i < manager.Count(); ++i) {
		for (const zoxMorvaneNode* link : manager.Node(i).links) {
			reference.adjacency[i].emplace_back(link->index, LinkLength(manager.Node(i).origin, link->origin));
		}
	}
	reference.table.assign(manager.Count(), std::vector<float>(manager.Count(), -1.0f));
	return reference;
}

void RunReference(reference_s& reference) {
	const uint32_t count = static_cast<uint32_t>(reference.adjacency.size());
	using entry_t = std::pair<float, uint32_t>;
	for (uint32_t s = 0; s < count; ++s) {
		std::vector<float>& row = reference.table[s];
		std::fill(row.begin(), row.end(), -1.0f);
		std::vector<bool> done(count, false);
		std::priority_queue<entry_t, std::vector<entry_t>, std::greater<entry_t>> queue;
		row[s] = 0.0f;
		queue.emplace(0.0f, s);
		while (!queue.empty()) {
			const auto [d, at] = queue.top();
			queue.pop();
			if (done[at]) {
				continue;
			}
			done[at] = true;
			for (const auto& [to, length] : reference.adjacency[at]) {
				const float next = d + length;
				if (to != s && (row[to] < 0.0f || next < row[to])) {
					row[to] = next;
					queue.emplace(next, to);
				}
			}
		}
	}
}

bool TablesAgree(const zoxMorvaneNodeManager& manager, const reference_s& reference) {
	for (uint32_t i = 0; i < manager.Count(); ++i) {
		for (uint32_t j = 0; j < manager.Count(); ++j) {
			if (manager.Distance(i, j) != reference.table[i][j]) {
				return false;
			}
		}
	}
	return true;
}

template <typename Pass>
double BestOfFive(Pass pass) {
	double best = 1e30;
	for (int i = 0; i < 5; ++i) {
		const double start = ThreadSeconds();
		pass();
		best = std::min(best, ThreadSeconds() - start);
	}
	return best;
}

void BM_PathNodesSetNetworkDistances(benchmark::State& state) {
	zoxMorvaneNodeManager manager;
	BuildGrid(manager);
	manager.SetNetworkDistances();
	reference_s reference = MakeReference(manager);
	RunReference(reference);
	if (!TablesAgree(manager, reference)) {
		state.SkipWithError("the table and the shortest-path reference disagree");
		return;
	}
	const double ratio = BestOfFive([&] { manager.SetNetworkDistances(); }) / BestOfFive([&] { RunReference(reference); });
	if (ratio > 2.0) {
		state.SkipWithError("the table takes more than twice the reference's time");
		return;
	}
	for (auto _ : state) {
		manager.SetNetworkDistances();
		benchmark::DoNotOptimize(manager.Distance(0, kNodes - 1));
	}
	state.counters["x_reference"] = ratio;
	state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PathNodesSetNetworkDistances)->Unit(benchmark::kMicrosecond);

void BM_PathNodesSetNetworkDistances_Reference(benchmark::State& state) {
	zoxMorvaneNodeManager manager;
	BuildGrid(manager);
	reference_s reference = MakeReference(manager);
	for (auto _ : state) {
		RunReference(reference);
		benchmark::DoNotOptimize(reference.table[0][kNodes - 1]);
	}
	state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PathNodesSetNetworkDistances_Reference)->Unit(benchmark::kMicrosecond);

}

} // namespace PathNodesBench
