// Throughput of the hottest math operations against plain textbook versions:
// quaternion times vector (the engine builds the rotation from the matrix
// terms; the reference is the q·v·q* sandwich of two Hamilton products) and
// the 4×4 matrix product (the reference is the naive triple loop).
#include "math/zoxMatrix.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace MathBench {

namespace {

constexpr int kCount = 1024;

// The values are a fixed function of the index, so both quaternion benchmarks get identical input
// on every run; index 500, for example, gives about (5, 0, 2).
std::vector<zoxVec3> MakeVectors() {
	std::vector<zoxVec3> vectors(kCount);
	for (int i = 0; i < kCount; i++) {
		vectors[i] = zoxVec3(0.01f * i, 1.0f - 0.002f * i, 0.5f + 0.003f * i);
	}
	return vectors;
}

std::vector<zoxMatrix> MakeMatrices() {
	std::vector<zoxMatrix> matrices(kCount);
	for (int i = 0; i < kCount; i++) {
		matrices[i] = zoxMatrix(0.001f * i, 0.002f * i, -0.003f * i);
		matrices[i].SetTranslation(zoxVec3(0.5f * i, -0.25f * i, 1.0f));
	}
	return matrices;
}

// w is the scalar part; Hamilton relies on this when it combines the components.
struct plainQuat_s {
	float x, y, z, w;
};

// a ⊗ b, the textbook Hamilton product.
plainQuat_s Hamilton(const plainQuat_s& a, const plainQuat_s& b) {
	// The product does not commute: swapping a and b flips the sign of the cross-product terms, so
	// callers must keep the operand order.
	return {
		a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
		a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
		a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
		a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
	};
}

// Entry (i, j) sits at i * 4 + j, so out[6] sums a[4..7] times b[2], b[6], b[10] and b[14]. out
// must not overlap a or b, because entries are written while later ones still read the inputs.
void ReferenceMultiply(const float* a, const float* b, float* out) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			float sum = 0.0f;
			for (int k = 0; k < 4; k++) {
				sum += a[i * 4 + k] * b[k * 4 + j];
			}
			out[i * 4 + j] = sum;
		}
	}
}

void BM_MathQuatTimesVec(benchmark::State& state) {
	const std::vector<zoxVec3> vectors = MakeVectors();
	std::vector<zoxVec3> out(kCount);
	const zoxQuat q(0.3f, -1.1f, 2.5f);
	for (auto _ : state) {
		for (int i = 0; i < kCount; i++) {
			out[i] = q * vectors[i];
		}
		// Makes the results count as used, so the compiler cannot drop the loop that stores them.
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MathQuatTimesVec);

void BM_MathQuatTimesVecReference(benchmark::State& state) {
	const std::vector<zoxVec3> vectors = MakeVectors();
	std::vector<zoxVec3> out(kCount);
	const zoxQuat engine(0.3f, -1.1f, 2.5f);
	// Copies the components of a quaternion built from the same three arguments as in
	// BM_MathQuatTimesVec, so both benchmarks apply the same rotation.
	const plainQuat_s q = {engine.x, engine.y, engine.z, engine.w};
	// The conjugate stands in for the inverse, which holds only for a unit quaternion.
	const plainQuat_s conjugate = {-q.x, -q.y, -q.z, q.w};
	for (auto _ : state) {
		for (int i = 0; i < kCount; i++) {
			// The vector becomes a quaternion with zero scalar part, and the product's x, y and z
			// are the result.
			const plainQuat_s v = {vectors[i].x, vectors[i].y, vectors[i].z, 0.0f};
			const plainQuat_s r = Hamilton(Hamilton(q, v), conjugate);
			out[i] = zoxVec3(r.x, r.y, r.z);
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MathQuatTimesVecReference);

void BM_MathMatrixProduct(benchmark::State& state) {
	const std::vector<zoxMatrix> matrices = MakeMatrices();
	std::vector<zoxMatrix> out(kCount);
	for (auto _ : state) {
		for (int i = 0; i < kCount; i++) {
			// Pairs each matrix with its mirror, 0 with 1023 and 1 with 1022, so the operands
			// vary; the reference must use the same pairs in the same order.
			out[i] = matrices[i] * matrices[kCount - 1 - i];
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MathMatrixProduct);

void BM_MathMatrixProductReference(benchmark::State& state) {
	const std::vector<zoxMatrix> matrices = MakeMatrices();
	std::vector<zoxMatrix> out(kCount);
	for (auto _ : state) {
		for (int i = 0; i < kCount; i++) {
			ReferenceMultiply(matrices[i].m, matrices[kCount - 1 - i].m, out[i].m);
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MathMatrixProductReference);

}

} // namespace MathBench
