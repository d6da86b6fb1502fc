// Preprocessing time per definition file: zoxParser::Open (mcpp in memory,
// every file and include through the virtual file system) against the same
// files opened without preprocessing in the same run, each read to the end
// with the lexer; and a whole folder read into dictionaries by
// zoxIndexedDefManager. The lexer's tokens per second are LexerBench's.
#include "core/zoxIndexedDefManager.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxParser.h"
#include "platform/zoxPlatformApp.h"
#include "support/ZipBuilder.h"
#include "KeptBasePath.h"
#include "ScopedFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace ParserBench {

namespace {

constexpr int kFileCount = 16;

class quietApp_t : public zoxPlatformApp {
public:
	void LowLevelPrint(const char*) override {}
};

// Definition files of about 4 KiB, each including one shared header of
// definitions, as the game's defs/ folder does.
std::string DefinitionFile(int index) {
	std::string text = "#include \"common.h\"\n// tuned for the fast bikes\n";
	char line[160];
	for (int block = 0; text.size() < 4096; ++block) {
		std::snprintf(line, sizeof(line), "Enemy %d\n{\n", index * 100 + block);
		text += line;
		std::snprintf(line, sizeof(line),
			"    health BASE_HEALTH\n    speed.move %d.25\n    model \"models/enemies/drone_%d.obj\"\n"
			"    pos \"1.5 -2.25 %d\"\n    fireDelay_level1 0.%03d\n}\n\n",
			block % 100, block, block, block * 7 % 1000);
		text += line;
	}
	return text;
}

struct fixture_s {
	std::unique_ptr<scopedFolder_t> folder;
	std::string archive;
	std::vector<std::string> names;
};

const fixture_s& Fixture() {
	static const fixture_s fixture = [] {
		fixture_s made;
		made.folder = std::make_unique<scopedFolder_t>(
			std::filesystem::temp_directory_path() / ("zoxParserBench_" + std::to_string(::getpid())));
		made.archive = (made.folder->Path() / "bench.zpf").string();
		ZipBuilder zip;
		zip.Add("defs/common.h", "#define BASE_HEALTH 100\n#define FAST 1\n", 8);
		for (int i = 0; i < kFileCount; ++i) {
			made.names.push_back("defs/enemies" + std::to_string(i) + ".txt");
			zip.Add(made.names.back(), DefinitionFile(i), 8);
		}
		zip.WriteTo(made.archive);
		return made;
	}();
	return fixture;
}

// Mounts the fixture for one benchmark and puts everything back afterwards.
class mounted_t {
public:
	mounted_t() : m_pPreviousApp(zoxPlatform::cApp), m_pPreviousFiles(zox::cPakFiles) {
		zoxPlatform::cApp = &m_app;
		m_files.Init();
		m_files.LoadZipFile(Fixture().archive.c_str(), false);
		zox::cPakFiles = &m_files;
	}
	~mounted_t() {
		zox::cPakFiles = m_pPreviousFiles;
		m_files.Shutdown();
		zoxPlatform::cApp = m_pPreviousApp;
	}

private:
	quietApp_t m_app;
	// Built before the file system's Init changes the base folder, gone after its Shutdown.
	keptBasePath_t m_basePath;
	zoxPakFileLocal m_files;
	zoxPlatformApp* m_pPreviousApp;
	zoxPakFile* m_pPreviousFiles;
};

// One pass over every file; answers the tokens read.
int64_t ReadAll(bool preprocessed) {
	int64_t tokens = 0;
	zoxParserAutoRelease parser;
	for (const std::string& name : Fixture().names) {
		zoxLexer* lexer = preprocessed ? parser->Open(name.c_str(), nullptr) : parser->OpenNoPreprocessor(name.c_str());
		if (!lexer) {
			return -1;
		}
		while (lexer->Find()) {
			++tokens;
		}
		parser->Close();
	}
	return tokens;
}

// The reference's seconds per pass, best of a few, measured in this run.
double ReferenceSeconds() {
	static const double seconds = [] {
		mounted_t mounted;
		double best = 1e30;
		for (int pass = 0; pass < 20; ++pass) {
			const auto start = std::chrono::steady_clock::now();
			benchmark::DoNotOptimize(ReadAll(false));
			best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		}
		return best;
	}();
	return seconds;
}

// range(0): 1 preprocessed (zoxParser::Open), 0 the unpreprocessed reference.
void BM_OpenAndReadDefinitionFiles(benchmark::State& state) {
	const bool preprocessed = state.range(0) == 1;
	const double reference = ReferenceSeconds();
	mounted_t mounted;
	double seconds = 0.0;
	for (auto _ : state) {
		const auto start = std::chrono::steady_clock::now();
		if (ReadAll(preprocessed) < 0) {
			state.SkipWithError("a fixture file did not open");
			break;
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	state.SetItemsProcessed(state.iterations() * kFileCount);
	if (state.iterations() > 0) {
		const double perPass = seconds / static_cast<double>(state.iterations());
		state.counters["us_per_file"] = perPass / kFileCount * 1e6;
		state.counters["ratio_vs_unpreprocessed"] = perPass / reference;
	}
}
BENCHMARK(BM_OpenAndReadDefinitionFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_IndexedDefManagerLoadsAFolder(benchmark::State& state) {
	mounted_t mounted;
	for (auto _ : state) {
		zoxIndexedDefManager manager;
		manager.LoadDefinitions("Enemy", "defs/");
		benchmark::DoNotOptimize(manager.definitions.Count());
	}
	state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_IndexedDefManagerLoadsAFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}

} // namespace ParserBench
