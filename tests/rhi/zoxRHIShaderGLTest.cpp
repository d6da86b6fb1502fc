// Shader programs on a real context: the keyword rewriter through the real
// lexer, the definitions and headers the compiler sees, the bindings a link
// makes, the fall-back on the default program, failed links, clip planes,
// uniform blocks in both modes drawing the same pixels, and reloading.
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxException.h"
#include "framework/zoxRefCountPtr.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec4.h"
#include "rhi/opengl/zoxOpenGLBuffer.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIShaderGL.h"
#include "rhi/opengl/zoxRHIShaderManagerGL.h"
#include "support/MemoryPakFiles.h"
#include "rhi/opengl/zoxRHIUniformBufferGL.h"
#include "rhi/zoxRHIUniformBuffer.h"
#include "zoxGLTestFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// The cast is unchecked, so this holds only while the OpenGL back end is the one behind
// zoxRHI::cShaders. The pointer is read afresh on each call, and it must not be null.
zoxRHIShaderManagerGL& Manager() { return *static_cast<zoxRHIShaderManagerGL*>(zoxRHI::cShaders); }

// An unchecked downcast like the one above. A null program stays null through it, so a test can
// still check the result for null after wrapping a load call.
zoxRHIShaderGL* GLProgram(zoxRHIShader* program) { return static_cast<zoxRHIShaderGL*>(program); }

// What the driver holds for a shader object.
std::string ShaderSource(GLuint shader) {
	// GL counts the terminating zero in GL_SHADER_SOURCE_LENGTH but leaves it out of the written
	// count. The buffer is therefore made for the larger number and cut to the smaller one, or
	// comparisons would meet a stray zero at the end. A shader without source reports 0, and one
	// byte is still reserved for it.
	GLint length = 0;
	zoxGL::gl.GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
	std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
	GLsizei written = 0;
	zoxGL::gl.GetShaderSource(shader, length, &written, text.data());
	text.resize(static_cast<size_t>(written));
	return text;
}

// The version answer, the definitions and the headers need no device.
TEST(ShaderText, VersionTextsBecomeNumbers) {
	// The result is major * 100 + minor, with the digits after the point read as a whole number
	// and not as a fraction: "4.10" gives 410 while "4.1" gives 401. Words behind the number are
	// ignored, and an empty or null text gives 0.
	const struct {
		const char* text;
		int number;
	} cases[] = {
		{"1.50", 150}, {"4.10", 410}, {"4.1", 401}, {"2.0", 200}, {"1.40", 140},
		{"4.50 NVIDIA via Cg compiler", 450}, {"", 0}, {nullptr, 0},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxRHIShaderManagerGL::ParseGLSLVersion(c.text), c.number) << (c.text ? c.text : "(null)");
	}
}

TEST(ShaderText, DefinitionsFollowStageVersionBuffersAndVendor) {
	// The words come in a fixed order: stage, version, then EMULATE_UNIFORM_BUFFERS when real
	// uniform buffers are absent, then the vendor. The third row sets both vendor flags and
	// expects AMD alone, so the two vendor words exclude each other.
	const struct {
		rShaderType_t stage;
		int version;
		bool uniformBuffers;
		bool amd;
		bool nvidia;
		const char* text;
	} cases[] = {
		{RST_PIXEL, 410, false, false, true, "SHADER_PIXEL GLSL_VERSION=410 EMULATE_UNIFORM_BUFFERS NVIDIA"},
		{RST_VERTEX, 150, true, false, false, "SHADER_VERTEX GLSL_VERSION=150"},
		{RST_VERTEX, 450, true, true, true, "SHADER_VERTEX GLSL_VERSION=450 AMD"},
		{RST_PIXEL, 330, true, true, false, "SHADER_PIXEL GLSL_VERSION=330 AMD"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(zoxRHIShaderGL::Definitions(c.stage, c.version, c.uniformBuffers, c.amd, c.nvidia).c_str(), c.text);
	}
}

TEST(ShaderText, OnlyThePixelStageDeclaresTheOutputs) {
	// The text is compared byte for byte, blank lines included. GLSL wants #version ahead of
	// everything but comments and white space, which is why the header has to start with it and
	// why the test programs below carry no version of their own.
	const std::string common =
		"#version 150\n#extension GL_ARB_explicit_attrib_location : enable\n\n"
		"#extension GL_ARB_enhanced_layouts : enable\n\n#extension GL_ARB_separate_shader_objects : enable\n\n";
	EXPECT_EQ(zoxRHIShaderGL::StageHeader(RST_VERTEX).c_str(), common);
	EXPECT_EQ(zoxRHIShaderGL::StageHeader(RST_PIXEL).c_str(),
		common + "out vec4 outFragment0;\nout vec4 outFragment1;\nout vec4 outFragment2;\nout vec4 outFragment3;\n");
}

using ShaderGL = GLTest;

// Rewrites text through the program's rewriter with the real lexer.
struct rewrite_s {
	// Copies of what one rewrite produced. The program's own lists are overwritten by the next
	// rewrite, so the results are taken out of it before that happens.
	std::string text;
	std::vector<std::string> samplers;
	// One flag for each gl_ClipDistance index from 0 to 3.
	bool planes[4];
};

// The sampler list and plane flags are written into the program passed in, so afterwards it
// describes this text and no longer the shader it was linked from. Its GL objects are not touched
// here.
rewrite_s Rewrite(zoxRHIShaderGL& program, const std::string& source) {
	zoxParserAutoRelease parser;
	// The lexer gets a writable copy that includes the terminating zero, while the length handed
	// to OpenBuffer leaves that zero out.
	uint8_t* copy = static_cast<uint8_t*>(zoxMalloc(source.size() + 1, hb_static));
	std::memcpy(copy, source.c_str(), source.size() + 1);
	zoxLexer* lexer = parser->OpenBuffer("rewrite", copy, source.size());
	rewrite_s out{};
	// Without a lexer the zeroed result goes back: empty text, no samplers and no planes. The
	// table has no empty expected text, so such a case fails on the comparison instead of
	// crashing.
	if (!lexer) {
		return out;
	}
	// The flags stay set in the program between calls. Without this reset the plane 2 found by one
	// case would still be reported for the cases after it. The sampler list is not cleared here:
	// the table expects just the names of its own text, so PreProcessShader has to start that list
	// afresh.
	std::memset(program.m_clipPlaneUsed, 0, sizeof(program.m_clipPlaneUsed));
	out.text = program.PreProcessShader(lexer).c_str();
	parser->Close();
	for (const zoxStr& name : program.Samplers()) {
		out.samplers.emplace_back(name.c_str());
	}
	for (int i = 0; i < 4; ++i) {
		out.planes[i] = program.ClipPlaneUsed(i);
	}
	return out;
}

TEST_F(ShaderGL, TheRewriterMapsKeywordsAndCollectsSamplersAndPlanes) {
	// The table expects var_out and var_in to become out and in, so the context must report at
	// least GLSL 1.50 before the rewriting is compared.
	ASSERT_GE(Manager().GLSLVersion(), 150);
	zoxRHIShaderGL* program = Manager().DefaultShader();
	ASSERT_NE(program, nullptr);
	// Keywords are matched as whole words, so var_outer passes through. A sampler is collected
	// when its type directly follows uniform; with lowp in between it is not. An array gives its
	// bare name, uShadow for uShadow[4]. Index 4 lies past the four planes and marks none. The
	// expected texts include the exact spacing the rewriter leaves, such as the blank after a
	// collected sampler name.
	const struct {
		const char* source;
		const char* expected;
		std::vector<std::string> samplers;
		int plane; // -1: none
	} cases[] = {
		{"var_out vec2 uv;\nvar_in vec4 c;", "out vec2 uv;\nin vec4 c;", {}, -1},
		{"vec4 t = texture(s, uv);\tvec4 u = texture2D(s, uv);", "vec4 t = texture(s, uv);\tvec4 u = texture2D(s, uv);",
			{}, -1},
		{"var_outer a; var_in_b c;", "var_outer a; var_in_b c;", {}, -1},
		{"uniform sampler2D uDiffuse;", "uniform sampler2D uDiffuse ;", {"uDiffuse"}, -1},
		{"uniform sampler2D uShadow[4];", "uniform sampler2D uShadow [4];", {"uShadow"}, -1},
		{"uniform usampler2DShadow  uMask;", "uniform usampler2DShadow uMask ;", {"uMask"}, -1},
		{"uniform vec4 uColor;", "uniform vec4  uColor;", {}, -1},
		{"uniform lowp sampler2D s;", "uniform lowp  sampler2D s;", {}, -1},
		{"uniform sampler2D a;\nuniform sampler2D b;", "uniform sampler2D a ;\nuniform sampler2D b ;", {"a", "b"}, -1},
		{"gl_ClipDistance[2] = d;", "gl_ClipDistance[2] = d;", {}, 2},
		{"gl_ClipDistance[4] = d;", "gl_ClipDistance[4] = d;", {}, -1},
		{"float f = 1.0 + 0.25;\n\n", "float f = 1.0 + 0.25;\n\n", {}, -1},
	};
	for (const auto& c : cases) {
		const rewrite_s out = Rewrite(*program, c.source);
		EXPECT_EQ(out.text, c.expected) << c.source;
		EXPECT_EQ(out.samplers, c.samplers) << c.source;
		for (int i = 0; i < 4; ++i) {
			// All four flags are checked for every case, so a plane marked by mistake is found as
			// well as one that is missing. With plane -1 all four must be false.
			EXPECT_EQ(out.planes[i], i == c.plane) << c.source << " plane " << i;
		}
	}
}

// One text serves both stages, and the SHADER_VERTEX or SHADER_PIXEL definition picks the half.
// OUTPUT hides var_out behind a macro, which shows that keywords are rewritten after macros are
// expanded. The vertex fetch is multiplied by 0.0, so it declares a sampler in that stage without
// changing uv.
const char* const kTwoSamplers = R"(
#define OUTPUT var_out
#ifdef SHADER_VERTEX
in vec3 attrib0;
in vec2 attrib1;
uniform sampler2D uVertexOnly;
OUTPUT vec2 uv;
void main() {
	uv = attrib1 + texture(uVertexOnly, attrib1).xy * 0.0;
	gl_Position = vec4(attrib0, 1.0);
}
#endif
#ifdef SHADER_PIXEL
uniform sampler2D uDiffuse;
uniform sampler2D uNormal;
var_in vec2 uv;
void main() {
	outFragment0 = texture(uDiffuse, uv) + texture(uNormal, uv);
	outFragment1 = vec4(1.0);
}
#endif
)";

TEST_F(ShaderGL, CompiledStagesCarryTheHeaderAndLinkingBindsNames) {
	zoxRHIShaderGL* program = GLProgram(LoadTestProgram("progs/test_two_samplers", kTwoSamplers));
	ASSERT_NE(program, nullptr);
	ASSERT_FALSE(program->LinkFailed()) << app().printed;
	EXPECT_EQ(program->m_szVertexFile, "progs/test_two_samplers.shader");
	EXPECT_EQ(program->m_szPixelFile, "progs/test_two_samplers.shader");

	// The checks read the source back from the driver, so they see the text that was really handed
	// to the compiler and not an intermediate string.
	const std::string vertex = ShaderSource(program->VertexShaderId());
	const std::string pixel = ShaderSource(program->PixelShaderId());
	const std::string header = zoxRHIShaderGL::StageHeader(RST_VERTEX).c_str();
	// Comparing the first header.size() characters tests for a prefix: the header must come before
	// anything from the file.
	EXPECT_EQ(vertex.compare(0, header.size(), header), 0) << vertex;
	EXPECT_EQ(vertex.find("outFragment"), std::string::npos);
	// The expression allows any white space between out and vec2, since the macro expansion may
	// change the spacing there.
	EXPECT_TRUE(std::regex_search(vertex, std::regex("\\bout\\s+vec2 uv;")))
		<< "a keyword from a macro is rewritten too:\n" << vertex;
	const std::string pixelHeader = zoxRHIShaderGL::StageHeader(RST_PIXEL).c_str();
	EXPECT_EQ(pixel.compare(0, pixelHeader.size(), pixelHeader), 0) << pixel;
	EXPECT_NE(pixel.find("in vec2 uv;"), std::string::npos);
	EXPECT_EQ(pixel.find("var_in"), std::string::npos);

	// The text gives no layout locations, so these numbers come from the names: attribN goes to
	// location N and outFragmentN to colour output N. Each name queried here is used by the
	// shader, because GL answers -1 for an inactive one.
	const GLuint id = program->ProgramId();
	EXPECT_EQ(gl().GetAttribLocation(id, "attrib0"), 0);
	EXPECT_EQ(gl().GetAttribLocation(id, "attrib1"), 1);
	EXPECT_EQ(gl().GetFragDataLocation(id, "outFragment0"), 0);
	EXPECT_EQ(gl().GetFragDataLocation(id, "outFragment1"), 1);
	// Units follow the pixel stage's declarations; the vertex stage's sampler
	// is not in the list at link time.
	ASSERT_EQ(program->Samplers().Length(), 2u);
	EXPECT_EQ(program->Samplers()[0], "uDiffuse");
	EXPECT_EQ(program->Samplers()[1], "uNormal");
	const struct {
		const char* name;
		GLint unit;
	} units[] = {{"uDiffuse", 0}, {"uNormal", 1}};
	// A sampler's unit is its index in Samplers(), so uNormal at index 1 reads from unit 1. The
	// value starts at -1, which no unit has, so a query that fails cannot pass for unit 0.
	for (const auto& u : units) {
		GLint value = -1;
		gl().GetUniformiv(id, gl().GetUniformLocation(id, u.name), &value);
		EXPECT_EQ(value, u.unit) << u.name;
	}
}

TEST_F(ShaderGL, ProgramsAreCachedByExactName) {
	zoxRHIShader* first = LoadTestProgram("progs/test_two_samplers", kTwoSamplers);
	EXPECT_EQ(zoxRHI::cShaders->LoadShaderProgram("progs/test_two_samplers"), first);
	// The test asks just for a different object. Whether the upper-case name finds a file depends
	// on the file system, so nothing is said about its link state.
	zoxRHIShader* upper = zoxRHI::cShaders->LoadShaderProgram("progs/TEST_two_samplers");
	EXPECT_NE(upper, first) << "names differing in case are two programs";
	// "_default" is an alias that returns the manager's own default object. Asking for
	// "progs/default" by its file name builds a second program from it, with GL objects of its
	// own, and so it is not borrowed.
	EXPECT_EQ(zoxRHI::cShaders->LoadShaderProgram("_default"), Manager().DefaultShader());
	zoxRHIShader* second = zoxRHI::cShaders->LoadShaderProgram("progs/default");
	EXPECT_NE(second, Manager().DefaultShader());
	EXPECT_FALSE(second->LinkFailed());
	EXPECT_FALSE(GLProgram(second)->IsBorrowed());
}

TEST_F(ShaderGL, AMissingFileDrawsAsTheDefaultProgram) {
	zoxRHIShaderGL* missing = GLProgram(zoxRHI::cShaders->LoadShaderProgram("progs/not_there"));
	ASSERT_NE(missing, nullptr);
	EXPECT_NE(app().printed.find("zoxRHIShaderManagerGL::Compile: progs/not_there.shader not found\n"),
		std::string::npos)
		<< app().printed;
	// The fall-back shares the default's GL program id instead of compiling a copy, and IsBorrowed
	// records that the id belongs to someone else.
	EXPECT_EQ(missing->ProgramId(), Manager().DefaultShader()->ProgramId());
	EXPECT_TRUE(missing->IsBorrowed());

	Manager().DefaultShader()->Bind();
	EXPECT_TRUE(missing->Bind()) << "same GL program: nothing re-bound";
	// The current program follows the object that was bound last, even when the GL program
	// underneath is the same and no GL call is needed.
	EXPECT_EQ(zoxRHI::cShaders->CurrentProgram(), missing);

	// The borrower never releases the default program's objects.
	const GLuint shared = missing->ProgramId();
	missing->Delete();
	EXPECT_EQ(gl().IsProgram(shared), GL_TRUE);
	// A reload builds the default program anew, so a borrower has to take the id again. Keeping
	// the old number would leave it drawing with a program that may be gone.
	zoxRHI::cShaders->ReloadShaders();
	EXPECT_EQ(missing->ProgramId(), Manager().DefaultShader()->ProgramId()) << "borrows the rebuilt default";
	EXPECT_EQ(gl().IsProgram(missing->ProgramId()), GL_TRUE);
}

TEST_F(ShaderGL, AFailedLinkPrintsTheLogsAndLeavesNoCurrentProgram) {
	const char* broken = R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0) + undefinedThing; }
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = vec4(1.0); }
#endif
)";
	// With a good program bound first, the checks below show that the failed link cleared the
	// current program. Starting from nothing bound, they would pass without proving that.
	Manager().DefaultShader()->Bind();
	WriteDataFile("progs/test_broken.shader", broken);
	zoxRHIShader* program = zoxRHI::cShaders->LoadShaderProgram("progs/test_broken");
	ASSERT_NE(program, nullptr);
	EXPECT_TRUE(program->LinkFailed());
	EXPECT_NE(app().printed.find("Compile results for progs/test_broken.shader:\n"), std::string::npos)
		<< app().printed;
	EXPECT_NE(app().printed.find("undefinedThing"), std::string::npos);
	EXPECT_NE(app().printed.find("zoxShaderObj::Link: see log for shader compiler error"), std::string::npos);
	// The manager's record and GL's own state are both checked, since later binds rely on the two
	// agreeing about what is bound.
	EXPECT_EQ(zoxRHI::cShaders->CurrentProgram(), nullptr);
	EXPECT_FALSE(zoxRHI::cShaders->HasCurrentProgram());
	EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
	// A failed program stays cached under its name, so asking for it again returns the same failed
	// object and does not repeat the compile and its log.
	EXPECT_EQ(zoxRHI::cShaders->LoadShaderProgram("progs/test_broken"), program) << "not compiled again";
}

TEST_F(ShaderGL, ABrokenDefaultProgramNamesItselfItsFileAndTheCompilersWords) {
	// A mod (or a damaged pack) can replace the default program; the device
	// cannot start without it, and the reason must reach the fatal box.
	const std::filesystem::path original = std::filesystem::path(ZOX_DATA_DIR) / "progs/default.shader";
	// Binary mode keeps the bytes unchanged, line ends included, so the text written back later is
	// identical to what was read.
	std::ifstream file(original, std::ios::binary);
	const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// This must stop the test before the file is overwritten: after an empty read, the restore
	// further down would replace the default program with nothing.
	ASSERT_FALSE(kept.empty());
	WriteDataFile("progs/default.shader", R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0) + undefinedThing; }
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = vec4(1.0); }
#endif
)");
	std::string message;
	try {
		// Init compiles the default program and throws when it does not link. If it did not throw,
		// message would stay empty and both searches below would fail.
		Manager().Init();
	} catch (const zoxException& exception) {
		message = exception.GetMessage();
	}
	// The good text goes back right after the exception and before the message is checked, so the
	// outcome of those checks has no effect on the file.
	WriteDataFile("progs/default.shader", kept);
	EXPECT_NE(message.find("Default shader contains errors: program progs/default (file progs/default.shader): "),
		std::string::npos)
		<< message;
	EXPECT_NE(message.find("undefinedThing"), std::string::npos) << "the compiler's first words: " << message;
	// The second Init shows that the manager recovers from a failed one. It also leaves a working
	// default program behind, with the earlier error text cleared.
	Manager().Init();
	EXPECT_FALSE(Manager().DefaultShader()->LinkFailed());
	EXPECT_TRUE(Manager().DefaultShader()->LinkError().IsEmpty());
}

// A program a mod replaces that does not build (an empty text, a damaged
// one, one the preprocessor refuses) is built again from the game's own
// file, and the mod's entry is named for the title's notice: the default
// program too, which the device cannot start without.
TEST_F(ShaderGL, AModsProgramThatDoesNotBuildGivesWayToTheGamesOwn) {
	// A file that cannot be opened gives an empty string here and no error, which is why both
	// texts are checked before use.
	const auto dataText = [](const char* name) {
		std::ifstream file(std::filesystem::path(ZOX_DATA_DIR) / name, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	};
	const std::string gameDefault = dataText("progs/default.shader");
	const std::string renderView = dataText("progs/renderView.inc");
	ASSERT_FALSE(gameDefault.empty());
	ASSERT_FALSE(renderView.empty());
	const char* good = R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0); }
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = vec4(1.0); }
#endif
)";
	// The rows fail at different stages: nothing to compile, an unknown name met by the compiler,
	// an #if the preprocessor cannot finish, and a default program with broken syntax. Each must
	// end the same way, with the game's text built and one entry refused.
	const struct {
		const char* what;
		const char* program;
		std::string modText;
	} cases[] = {
		{"an empty program", "progs/test_modded_empty", ""},
		{"a program the compiler refuses", "progs/test_modded_broken",
			"#ifdef SHADER_VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n"
			"#ifdef SHADER_PIXEL\nvoid main() { outFragment0 = vec4(1.0); }\n#endif\n"},
		{"a program the preprocessor refuses", "progs/test_modded_unclosed", "#ifdef SHADER_VERTEX\n#if\n"},
		{"the default program", "progs/default", "#ifdef SHADER_VERTEX\nvoid main() { broken }\n#endif\n"},
	};
	// The flag is static and outlives the test, so its former value is kept and put back after the
	// loop.
	const bool modded = zoxPakFile::m_bModded;
	zoxPakFile::m_bModded = true;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The file set is made new for each case, so refusedEntries starts empty and the count of
		// one below belongs to this case alone.
		MemoryPakFiles files;
		const std::string name = std::string(c.program) + ".shader";
		// Set supplies the game's text and Override lays the mod's text over the same name. The
		// program is first built from the override, and the text from Set is what the second
		// attempt finds.
		files.Set(name, std::string(c.program) == "progs/default" ? gameDefault : std::string(good));
		files.Override(name, c.modText);
		files.Set("progs/renderView.inc", renderView);
		app().printed.clear();
		zoxRHIShader* program = nullptr;
		// The default program is built by Init and not through a load by name, and there a failure
		// shows as an exception. The case therefore has to go through Init to prove that the
		// device could still start.
		if (std::string(c.program) == "progs/default") {
			EXPECT_NO_THROW(Manager().Init()) << app().printed;
			program = Manager().DefaultShader();
		} else {
			program = zoxRHI::cShaders->LoadShaderProgram(c.program);
		}
		ASSERT_NE(program, nullptr);
		EXPECT_FALSE(program->LinkFailed()) << app().printed;
		EXPECT_FALSE(GLProgram(program)->IsBorrowed()) << "its own program, from the game's file";
		// This one stops the test, since the next check reads element 0 of the list.
		ASSERT_EQ(files.refusedEntries.size(), 1u) << app().printed;
		EXPECT_EQ(files.refusedEntries[0],
			"mods/override.zpf: " + name + " (shader programs do not build with it)");
		EXPECT_NE(app().printed.find(name + " in the mod mods/override.zpf cannot be used"), std::string::npos)
			<< app().printed;
	}
	zoxPakFile::m_bModded = modded;
	// The in-memory files are gone by now. Building again returns the manager to a default program
	// from the normal files, in place of the one made in the last case.
	Manager().Init();
}

TEST_F(ShaderGL, ClipPlanesFollowTheProgramThatIsBound) {
	const char* clipping = R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
uniform vec4 uClipPlane1;
void main() {
	gl_Position = vec4(attrib0, 1.0);
	gl_ClipDistance[1] = dot(vec4(attrib0, 1.0), uClipPlane1);
}
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = vec4(1.0); }
#endif
)";
	zoxRHIShaderGL* program = GLProgram(LoadTestProgram("progs/test_clip", clipping));
	ASSERT_FALSE(program->LinkFailed()) << app().printed;
	program->Bind();
	// The shader writes only gl_ClipDistance[1], so binding it must enable that plane and leave
	// the other three off. An enabled plane whose distance the shader does not write has undefined
	// results in GL.
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(gl().IsEnabled(GL_CLIP_DISTANCE0 + i), i == 1 ? GL_TRUE : GL_FALSE) << i;
	}
	// With z = 1 and w = 1e30 the distance of a point is z + 1e30. At z = -1 that is still about
	// 1e30 and far above zero, so nothing is clipped until a caller sets a real plane. A uniform
	// left at zero would give distance 0 instead.
	GLfloat plane[4] = {};
	gl().GetUniformfv(program->ProgramId(), gl().GetUniformLocation(program->ProgramId(), "uClipPlane1"), plane);
	EXPECT_EQ(plane[2], 1.0f);
	EXPECT_EQ(plane[3], 1e30f) << "the link sets the never-clipping plane";
	// Binding a program that uses no planes has to switch plane 1 off again, or the state would
	// leak from one program into the draws of the next.
	Manager().DefaultShader()->Bind();
	EXPECT_EQ(gl().IsEnabled(GL_CLIP_DISTANCE1), GL_FALSE);
}

TEST_F(ShaderGL, UniformsByNameCacheMissesAndSetValues) {
	zoxRHIShaderGL* program = Manager().DefaultShader();
	program->Bind();
	EXPECT_EQ(program->LookupUniformLocation("uNoSuchUniform"), -1);
	// GL ignores a uniform call with location -1 and raises no error, so callers may set a name
	// that the linked program does not have.
	program->SetUniform("uNoSuchUniform", 3);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
	// The integer overload is the one that sets a sampler, and the value is a texture unit, not a
	// texture name.
	program->SetUniform("uDiffuse", 2);
	GLint unit = -1;
	gl().GetUniformiv(program->ProgramId(), program->LookupUniformLocation("uDiffuse"), &unit);
	EXPECT_EQ(unit, 2);
}

// Every setter reaches the uniform it names, read back from the program:
// a value that never arrives leaves the uniform at zero and the pass that
// reads it quietly wrong.
TEST_F(ShaderGL, EachSetterReachesItsUniform) {
	// Every uniform feeds outFragment0. A linker may drop one that has no effect on the output,
	// its location would then be -1, and the check below would fail for a reason that has nothing
	// to do with the setters.
	const char* uniforms = R"(
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0); }
#endif
#ifdef SHADER_PIXEL
uniform sampler2D uValue;
uniform vec2 uTexelSize;
uniform vec3 uThree;
uniform vec4 uFour;
uniform float uOne;
uniform float uArray[3];
void main() {
	outFragment0 = vec4(uTexelSize, uOne + uArray[0] + uArray[1] + uArray[2], 1.0) + vec4(uThree, 0.0) + uFour +
		texture(uValue, vec2(0.5));
}
#endif
)";
	zoxRHIShaderGL* program = GLProgram(LoadTestProgram("progs/test_uniforms", uniforms));
	ASSERT_FALSE(program->LinkFailed()) << app().printed;
	program->Bind();
	// The components all differ within a vector, so swapped or shifted values show up. The 3
	// passed with the array counts elements, not bytes.
	const float array[3] = {4.0f, 5.0f, 6.0f};
	program->SetUniform("uTexelSize", zoxVec2(1.0f / 1280.0f, 1.0f / 1024.0f));
	program->SetUniform("uThree", zoxVec3(1.0f, 2.0f, 3.0f));
	program->SetUniform("uFour", zoxVec4(7.0f, 8.0f, 9.0f, 10.0f));
	program->SetUniform("uOne", 0.5f);
	program->SetUniform("uArray", array, 3);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
	// count limits the comparison to the components a uniform has. uArray[1] has a location of its
	// own and must read 5, which shows that the setter sent more than the first element. The
	// floats are stored unchanged, so exact comparison is right.
	const struct {
		const char* name;
		int count;
		float expected[4];
	} cases[] = {
		{"uTexelSize", 2, {1.0f / 1280.0f, 1.0f / 1024.0f}},
		{"uThree", 3, {1.0f, 2.0f, 3.0f}},
		{"uFour", 4, {7.0f, 8.0f, 9.0f, 10.0f}},
		{"uOne", 1, {0.5f}},
		{"uArray[1]", 1, {5.0f}},
	};
	for (const auto& c : cases) {
		GLfloat got[4] = {};
		const GLint location = gl().GetUniformLocation(program->ProgramId(), c.name);
		ASSERT_NE(location, -1) << c.name;
		gl().GetUniformfv(program->ProgramId(), location, got);
		for (int i = 0; i < c.count; ++i) {
			EXPECT_EQ(got[i], c.expected[i]) << c.name << "[" << i << "]";
		}
	}
}

// ---------------------------------------------------------------------------
// Uniform blocks

TEST(UniformBlockLayout, MembersTakeTheirAlignedPlaces) {
	// A start is the offset rounded up to the alignment: 4 with alignment 16 becomes 16, while 12
	// with alignment 4 stays. The size is columns * rows * count * 4 bytes, so vec4[6] takes 4 * 1
	// * 6 * 4 = 96. A vec3 takes 12 and not 16, which leaves room for the float behind it. Size 0
	// marks a member that is not supported.
	const struct {
		int type, alignment, columns, rows, count;
		uint32_t offsetIn, start, bytes;
	} cases[] = {
		{3, 16, 3, 1, 1, 0, 0, 12},   // vec3
		{3, 4, 1, 1, 1, 12, 12, 4},   // a float packs behind it
		{3, 16, 4, 1, 6, 16, 16, 96}, // vec4[6]
		{3, 16, 4, 4, 1, 4, 16, 64},  // mat4
		{3, 8, 2, 1, 1, 4, 8, 8},     // vec2
		{1, 4, 1, 1, 3, 2, 4, 12},    // int[3]
		{3, 16, 3, 3, 1, 0, 0, 0},    // a 3x3 matrix is not handed over
		{7, 4, 1, 1, 1, 0, 0, 0},     // unknown type
	};
	for (const auto& c : cases) {
		zoxUniformMemberInfo member;
		member.m_iType = c.type;
		member.m_iAlignment = c.alignment;
		member.m_iColumns = c.columns;
		member.m_iRows = c.rows;
		member.m_iCount = c.count;
		EXPECT_EQ(zoxRHIUniformBuffer::AlignOffset(c.offsetIn, c.alignment), c.start);
		EXPECT_EQ(zoxRHIUniformBuffer::MemberBytes(member), c.bytes);
	}
}

// No offset is passed. A member's place follows from its position in the list and its alignment,
// so the order of these calls must match the order in which the block's bytes are written.
void AddMember(zoxRHIUniformBuffer::memberList_t& list, const char* name, int type, int alignment, int columns,
	int rows, int count) {
	zoxUniformMemberInfo member;
	member.m_szName = name;
	member.m_iType = type;
	member.m_iAlignment = alignment;
	member.m_iColumns = columns;
	member.m_iRows = rows;
	member.m_iCount = count;
	list.Add(member);
}

// The two matrices the default program reads, then the rest of the view.
void ViewMembers(zoxRHIUniformBuffer::memberList_t& list) {
	// Each matrix takes 64 bytes, which puts the projection at offset 0 and the model-view at 64.
	// DrawViewQuad writes to exactly these offsets, so the two calls must keep their order.
	AddMember(list, "uProjectionMatrix", 3, 16, 4, 4, 1);
	AddMember(list, "uModelViewMatrix", 3, 16, 4, 4, 1);
}

// The three lists differ in the member's name alone. Blocks without an instance name put their
// members into GLSL's global scope, so two blocks in one program could not both declare the same
// name.
void BlockA(zoxRHIUniformBuffer::memberList_t& list) { AddMember(list, "uA", 3, 16, 4, 1, 1); }
void BlockB(zoxRHIUniformBuffer::memberList_t& list) { AddMember(list, "uB", 3, 16, 4, 1, 1); }
void BlockC(zoxRHIUniformBuffer::memberList_t& list) { AddMember(list, "uC", 3, 16, 4, 1, 1); }

class UniformBlockGL : public GLTest {
protected:
	// Starts the device again with real or emulated uniform buffers.
	void Restart(bool uniformBuffers) {
		// The setting is read when the device starts, so it has to be changed before the shutdown
		// and start that follow. Blocks from the device before should be released by then, as the
		// tests here do by scope.
		r_gl_useUniformBuffers.Set(uniformBuffers ? "1" : "0");
		zoxRHI::cShaders->Shutdown();
		zoxRHI::Initialize();
		ASSERT_EQ(zoxRHI::cCtx->HasUniformBuffers(), uniformBuffers);
	}

	void TearDown() override {
		// The console variable outlives the test, so it goes back to real buffers whichever mode
		// the test ended in.
		r_gl_useUniformBuffers.Set("1");
		GLTest::TearDown();
	}

	// The binding is a property of the linked program, so the same block can be asked for in
	// several programs. For an unknown block the index is invalid, GL leaves the output alone, and
	// the -1 comes back.
	static GLint BlockBinding(zoxRHIShaderGL* program, const char* block) {
		const GLuint index = gl().GetUniformBlockIndex(program->ProgramId(), block);
		GLint binding = -1;
		gl().GetActiveUniformBlockiv(program->ProgramId(), index, GL_UNIFORM_BLOCK_BINDING, &binding);
		return binding;
	}
};

// For {"B", "C"} the sum reads vec4(0.0) + uB + uC. The blocks stand outside the stage conditions
// and both stages use the sum, which keeps them active in the link. The vertex stage multiplies it
// by 0.0 so that positions stay as given.
std::string BlockProgram(const std::vector<std::string>& blocks) {
	std::string text;
	std::string sum = "vec4(0.0)";
	for (const std::string& b : blocks) {
		text += "layout(std140) uniform " + b + " { vec4 u" + b + "; };\n";
		sum += " + u" + b;
	}
	return text + "#ifdef SHADER_VERTEX\nin vec3 attrib0;\nvoid main() { gl_Position = vec4(attrib0, 1.0) + (" + sum +
		") * 0.0; }\n#endif\n#ifdef SHADER_PIXEL\nvoid main() { outFragment0 = " + sum + "; }\n#endif\n";
}

TEST_F(UniformBlockGL, BindingPointsFollowCreationOrderPerProgram) {
	Restart(true);
	zoxSharedPtr<zoxRHIUniformBuffer> a = state().AllocateUniformBuffer("A", 16, RBOU_DYNAMIC, &BlockA);
	zoxSharedPtr<zoxRHIUniformBuffer> b = state().AllocateUniformBuffer("B", 16, RBOU_DYNAMIC, &BlockB);
	zoxSharedPtr<zoxRHIUniformBuffer> c = state().AllocateUniformBuffer("C", 16, RBOU_DYNAMIC, &BlockC);
	ASSERT_TRUE(a.IsValid());
	// Creating a block does not give it a binding point; it stays at -1 until a program that uses
	// the block is linked.
	EXPECT_EQ(static_cast<zoxRHIUniformBufferGL*>(a.Get())->BindId(), -1);

	zoxRHIShaderGL* bc = GLProgram(LoadTestProgram("progs/test_blocks_bc", BlockProgram({"B", "C"})));
	ASSERT_FALSE(bc->LinkFailed()) << app().printed;
	// Points are counted over the blocks a program uses, in the order they were created. B and C
	// get 0 and 1 although A was created first, and in the next program A and C get 0 and 1. C
	// lands on 1 both times, while A and B share point 0 in different programs.
	EXPECT_EQ(BlockBinding(bc, "B"), 0);
	EXPECT_EQ(BlockBinding(bc, "C"), 1);
	zoxRHIShaderGL* ac = GLProgram(LoadTestProgram("progs/test_blocks_ac", BlockProgram({"A", "C"})));
	ASSERT_FALSE(ac->LinkFailed()) << app().printed;
	EXPECT_EQ(BlockBinding(ac, "A"), 0);
	EXPECT_EQ(BlockBinding(ac, "C"), 1);
	EXPECT_EQ(static_cast<zoxRHIUniformBufferGL*>(c.Get())->BindId(), 1);

	// Copy writes the local copy and the GL buffer bound at the block's point.
	const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
	// A size of 0 stands for the whole block: the checks after it expect all 16 bytes in both
	// places.
	c->Copy(values, 0, 0);
	EXPECT_EQ(std::memcmp(c->LocalBuffer(), values, sizeof(values)), 0);
	GLint bound = 0;
	// The indexed query tells which buffer sits at point 1. That buffer is then bound to the
	// general target, because GetBufferSubData reads from there and not from a binding point.
	gl().GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &bound);
	float back[4] = {};
	gl().BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(bound));
	gl().GetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(back), back);
	EXPECT_EQ(std::memcmp(back, values, sizeof(values)), 0);

	// A block filled before any program using it was bound keeps its bytes.
	zoxSharedPtr<zoxRHIUniformBuffer> d = state().AllocateUniformBuffer("D", 16, RBOU_DYNAMIC, &BlockA);
	const float early[4] = {5.0f, 6.0f, 7.0f, 8.0f};
	d->Copy(early, 0, 0);
	EXPECT_TRUE(app().assertions.empty());
	gl().BindBuffer(GL_UNIFORM_BUFFER, static_cast<zoxOpenGLBufferBase*>(d->Buffer().Get())->BufferId());
	gl().GetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(back), back);
	EXPECT_EQ(std::memcmp(back, early, sizeof(early)), 0);
}

TEST_F(UniformBlockGL, ADeviceRestartForgetsTheBlocksOfTheDeviceBefore) {
	Restart(true);
	{
		// The renderer's block, released by the renderer before the restart.
		zoxSharedPtr<zoxRHIUniformBuffer> view =
			state().AllocateUniformBuffer("RenderView", 944, RBOU_DYNAMIC, &ViewMembers);
		ASSERT_TRUE(view.IsValid());
		EXPECT_GE(state().UniformBufferList().Length(), 1u);
	}
	Restart(true);
	EXPECT_EQ(state().UniformBufferList().Length(), 0u) << "no stale block is updated on every draw";
	EXPECT_EQ(DebugFigure("Uniform Buffers"), 0) << "the old block's buffer went with it";

	zoxSharedPtr<zoxRHIUniformBuffer> again =
		state().AllocateUniformBuffer("RenderView", 944, RBOU_DYNAMIC, &ViewMembers);
	EXPECT_EQ(state().UniformBufferList().Length(), 1u);
	EXPECT_EQ(DebugFigure("Uniform Buffers"), 1);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UniformBlockGL, EmulationLocksTheLocalCopyAndSetsMembersByName) {
	Restart(false);
	// The members land at bytes 0, 12, 16 and 32: the count ends at 20, which rounds up to 32 for
	// the vec4 array. Its 96 bytes end at 128, exactly the size asked for.
	zoxSharedPtr<zoxRHIUniformBuffer> block = state().AllocateUniformBuffer(
		"Packed", 128, RBOU_DYNAMIC, [](zoxRHIUniformBuffer::memberList_t& list) {
			AddMember(list, "uPackedOrigin", 3, 16, 3, 1, 1);
			AddMember(list, "uPackedScale", 3, 4, 1, 1, 1);
			AddMember(list, "uPackedCount", 1, 4, 1, 1, 1);
			AddMember(list, "uPackedCorners", 3, 16, 4, 1, 6);
		});
	EXPECT_EQ(block->Lock(), block->LocalBuffer());
	block->Unlock();
	float* local = static_cast<float*>(block->Lock());
	const float origin[3] = {1.0f, 2.0f, 3.0f};
	std::memcpy(local, origin, sizeof(origin));
	local[3] = 0.5f; // the float packs behind the vec3
	const int count = 7;
	// The integer's bits are copied as they are. Assigning 7 to the float array would store the
	// bits of 7.0f, and the int uniform would read a different number. Index 4 is byte 16, and the
	// corners below start at index 8, byte 32.
	std::memcpy(local + 4, &count, sizeof(count));
	for (int i = 0; i < 24; ++i) {
		local[8 + i] = static_cast<float>(i);
	}
	const char* text = R"(
uniform vec3 uPackedOrigin;
uniform float uPackedScale;
uniform int uPackedCount;
uniform vec4 uPackedCorners[6];
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0); }
#endif
#ifdef SHADER_PIXEL
void main() {
	outFragment0 = vec4(uPackedOrigin * uPackedScale, float(uPackedCount)) + uPackedCorners[5];
}
#endif
)";
	zoxRHIShaderGL* program = GLProgram(LoadTestProgram("progs/test_packed", text));
	ASSERT_FALSE(program->LinkFailed()) << app().printed;
	// The call takes no program, so it sets members in the current one. No Bind stands between the
	// load and this line: loading has left the new program current.
	state().CommitEmulatedUniformBuffers();
	const GLuint id = program->ProgramId();
	GLfloat read[4] = {};
	gl().GetUniformfv(id, gl().GetUniformLocation(id, "uPackedOrigin"), read);
	EXPECT_EQ(read[2], 3.0f);
	gl().GetUniformfv(id, gl().GetUniformLocation(id, "uPackedScale"), read);
	EXPECT_EQ(read[0], 0.5f);
	GLint countRead = 0;
	gl().GetUniformiv(id, gl().GetUniformLocation(id, "uPackedCount"), &countRead);
	EXPECT_EQ(countRead, 7);
	gl().GetUniformfv(id, gl().GetUniformLocation(id, "uPackedCorners[5]"), read);
	EXPECT_EQ(read[0], 20.0f) << "six vec4 from offset 32: the last starts at float 28";
	EXPECT_EQ(read[3], 23.0f);
}

// Two blocks may name the same member (the particles' and the trails' colour):
// the one written last is the one the draw is for, whatever the creation order.
TEST_F(UniformBlockGL, EmulationGivesASharedMemberTheBlockWrittenLast) {
	Restart(false);
	// Both blocks are made from this one list, so name, type and place are the same and just the
	// order of writing can decide which value the uniform gets.
	const auto shared = [](zoxRHIUniformBuffer::memberList_t& list) { AddMember(list, "uSharedColour", 3, 16, 4, 1, 1); };
	zoxSharedPtr<zoxRHIUniformBuffer> first = state().AllocateUniformBuffer("SharedFirst", 16, RBOU_DYNAMIC, shared);
	zoxSharedPtr<zoxRHIUniformBuffer> second = state().AllocateUniformBuffer("SharedSecond", 16, RBOU_DYNAMIC, shared);
	const char* text = R"(
uniform vec4 uSharedColour;
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0); }
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = uSharedColour; }
#endif
)";
	zoxRHIShaderGL* program = GLProgram(LoadTestProgram("progs/test_shared", text));
	ASSERT_FALSE(program->LinkFailed()) << app().printed;
	const float one[4] = {1.0f, 0.0f, 0.0f, 0.0f};
	const float two[4] = {2.0f, 0.0f, 0.0f, 0.0f};
	struct writeCase_s {
		const char* label;
		std::vector<zoxRHIUniformBuffer*> writes;
		float expected;
	};
	// The cases share the program and the blocks, so each starts with what the one before left.
	// The second finds 2 in the program and must bring it back to 1, which a rule based on
	// creation order would not do.
	const writeCase_s cases[] = {
		{"the later block written last", {first.Get(), second.Get()}, 2.0f},
		{"the earlier block written last", {second.Get(), first.Get()}, 1.0f},
		{"the earlier block written again", {first.Get(), second.Get(), first.Get()}, 1.0f},
	};
	for (const writeCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		for (zoxRHIUniformBuffer* block : c.writes) {
			block->Copy(block == first.Get() ? one : two, 0, 16);
		}
		state().CommitEmulatedUniformBuffers();
		GLfloat read[4] = {};
		gl().GetUniformfv(program->ProgramId(), gl().GetUniformLocation(program->ProgramId(), "uSharedColour"), read);
		EXPECT_EQ(read[0], c.expected);
	}
}

// Each draw sets a program's members from the blocks written since that
// program last took them, not every block again: what the program holds
// stays, a block written meanwhile reaches every program at its next draw,
// and a link starts the program afresh.
TEST_F(UniformBlockGL, EmulationSetsOnlyTheBlocksWrittenSinceTheProgramLastTookThem) {
	Restart(false);
	zoxSharedPtr<zoxRHIUniformBuffer> block = state().AllocateUniformBuffer("Kept", 16, RBOU_DYNAMIC,
		[](zoxRHIUniformBuffer::memberList_t& list) { AddMember(list, "uKeptColour", 3, 16, 4, 1, 1); });
	const char* text = R"(
uniform vec4 uKeptColour;
#ifdef SHADER_VERTEX
in vec3 attrib0;
void main() { gl_Position = vec4(attrib0, 1.0); }
#endif
#ifdef SHADER_PIXEL
void main() { outFragment0 = uKeptColour; }
#endif
)";
	zoxRHIShaderGL* first = GLProgram(LoadTestProgram("progs/test_kept_a", text));
	zoxRHIShaderGL* second = GLProgram(LoadTestProgram("progs/test_kept_b", text));
	ASSERT_FALSE(first->LinkFailed()) << app().printed;
	ASSERT_FALSE(second->LinkFailed()) << app().printed;
	// Reads the value from GL itself and not from the block's local copy. The first component is
	// enough, since the test values differ there.
	const auto held = [&](zoxRHIShaderGL* program) {
		GLfloat read[4] = {};
		gl().GetUniformfv(program->ProgramId(), gl().GetUniformLocation(program->ProgramId(), "uKeptColour"), read);
		return read[0];
	};
	// A value put into the program behind the block's back shows whether a
	// draw set the member again.
	const auto mark = [&](zoxRHIShaderGL* program) {
		program->Bind();
		const GLfloat marked[4] = {9.0f, 0.0f, 0.0f, 0.0f};
		gl().Uniform4fv(gl().GetUniformLocation(program->ProgramId(), "uKeptColour"), 1, marked);
	};
	const float one[4] = {1.0f, 0.0f, 0.0f, 0.0f};
	const float two[4] = {2.0f, 0.0f, 0.0f, 0.0f};
	block->Copy(one, 0, 16);
	first->Bind();
	state().CommitEmulatedUniformBuffers();
	EXPECT_EQ(held(first), 1.0f) << "the first draw takes the block";
	mark(first);
	state().CommitEmulatedUniformBuffers();
	EXPECT_EQ(held(first), 9.0f) << "an unchanged block is not set again";
	// What has been taken must be remembered per program. A single changed flag on the block would
	// have been cleared by the first program's draw, and the second would keep its zeros.
	second->Bind();
	state().CommitEmulatedUniformBuffers();
	EXPECT_EQ(held(second), 1.0f) << "a program that never drew takes the block at its first draw";
	block->Copy(two, 0, 16);
	second->Bind();
	state().CommitEmulatedUniformBuffers();
	first->Bind();
	state().CommitEmulatedUniformBuffers();
	EXPECT_EQ(held(first), 2.0f) << "a block written while another program drew reaches this one too";
	// The mark goes in before the link, so a 2 read afterwards can only come from the block being
	// set again. Linking resets uniforms to zero, and the block itself was not written since, so
	// the link has to discard the program's record of what it took.
	mark(first);
	ASSERT_TRUE(first->Link());
	first->Bind();
	state().CommitEmulatedUniformBuffers();
	EXPECT_EQ(held(first), 2.0f) << "a link loses the program's values: it takes the blocks again";
}

// A quad in the view's coordinates: the projection halves x and y and the
// model-view moves it right, so it covers x 0.25-0.75 of the window (in
// device units -0.5..0.5 shifted by 0.5 after the halving).
struct blockVertex_s {
	// Five floats make 20 bytes and the colour adds 4, for a stride of 24. The offsets 0, 12 and
	// 20 in DrawViewQuad's layout table depend on this order.
	float x, y, z, u, v;
	unsigned char colour[4];
};

// Writes the view block, draws one quad into a cleared window and returns the pixels. Without a
// program it draws with the default one. The block must hold the two matrices at the start, as
// ViewMembers lays them out.
std::vector<unsigned char> DrawViewQuad(zoxRHIUniformBuffer& view, zoxRHIShader* program = nullptr) {
	zoxMatrix projection;
	// Just the changed elements are set, so the rest must already be the identity. A corner at x =
	// -1 moves to 0 and one at 1 moves to 2, and the halving gives 0 to 1 in device units. In y
	// the range is -0.5 to 0.5, which is rows 32 to 95 of 128.
	projection.m[0] = 0.5f;
	projection.m[5] = 0.5f;
	zoxMatrix modelView;
	modelView.m[12] = 1.0f; // row-vector translation by x + 1 before the halving
	view.Copy(projection.ToFloatPtr(), 0, 64);
	view.Copy(modelView.ToFloatPtr(), 64, 64);

	static const blockVertex_s vertices[] = {
		{-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, {0, 255, 0, 255}},
		{1.0f, -1.0f, 0.0f, 1.0f, 0.0f, {0, 255, 0, 255}},
		{-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, {0, 255, 0, 255}},
		{1.0f, 1.0f, 0.0f, 1.0f, 1.0f, {0, 255, 0, 255}},
	};
	// The two triangles share the edge between corners 1 and 2 and wind the same way.
	static const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
	static const rhiVertexLayoutInfo_t layout[] = {
		{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
		{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
		{RVA_ATTRIB2, RVET_UBYTE4N, 20, 0},
	};
	zoxRefCountPtr<zoxRHIBuffer> vb =
		zoxRHI::cState->AllocateVertexBuffer(const_cast<blockVertex_s*>(vertices), 4, sizeof(blockVertex_s), RBOU_STATIC);
	zoxRefCountPtr<zoxRHIBuffer> ib =
		zoxRHI::cState->AllocateIndexBuffer(const_cast<uint32_t*>(indices), 6, 4, RBOU_STATIC);
	// A single white texel is neutral in a product, so the texture does not tint the green of the
	// vertices.
	const unsigned char white[4] = {255, 255, 255, 255};
	zoxRefCountPtr<zoxRHITexture> texture =
		zoxRHI::cState->Allocate2DTexture(white, RTCM_REPEAT, RTFM_NEAREST, RPF_RGBA8, 0, 1, 1, 1, 1);
	zoxRHI::cState->SetActiveTexture(0);
	zoxRHI::cState->BindTexture(texture.Get());
	zoxRHI::cState->SetCull(false);
	zoxRHI::cState->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	if (program) {
		program->Bind();
	} else {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	zoxRHI::cState->DrawIndexedGeometry(RGT_TRIANGLES, vb.Get(), ib.Get(), layout, 3, 6, 0);
	// A row is 128 * 4 = 512 bytes, a multiple of GL's default pack alignment of 4, so no padding
	// comes between rows. Row 0 is the bottom of the window.
	std::vector<unsigned char> pixels(128 * 128 * 4);
	zoxGL::gl.ReadPixels(0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

TEST_F(UniformBlockGL, RealAndEmulatedBlocksDrawTheSamePixels) {
	std::vector<unsigned char> pictures[2];
	// Mode 0 uses real buffers and mode 1 the emulation. The view block lives inside the loop
	// body, so it is released before the next restart.
	for (int mode = 0; mode < 2; ++mode) {
		Restart(mode == 0);
		zoxSharedPtr<zoxRHIUniformBuffer> view =
			state().AllocateUniformBuffer("RenderView", 944, RBOU_DYNAMIC, &ViewMembers);
		zoxRHI::cShaders->SetDefaultShaders(); // gives the new block its binding point
		pictures[mode] = DrawViewQuad(*view);
		// Device x 0..1 is pixels 64..127: green inside, black outside.
		const auto at = [&](int x, int y) { return &pictures[mode][static_cast<size_t>((y * 128 + x) * 4)]; };
		// Three places are enough to fix the quad: one inside, one to its left and one below it.
		// They catch a matrix that was lost or applied in the wrong order, which comparing the two
		// pictures alone would miss if both modes were wrong alike.
		EXPECT_EQ(at(96, 64)[1], 255) << "mode " << mode;
		EXPECT_EQ(at(96, 64)[0], 0) << "mode " << mode;
		EXPECT_EQ(at(32, 64)[1], 0) << "mode " << mode;
		EXPECT_EQ(at(96, 8)[1], 0) << "mode " << mode;
	}
	EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(UniformBlockGL, AProgramWithoutItsFileDrawsExactlyAsTheDefault) {
	Restart(true);
	zoxSharedPtr<zoxRHIUniformBuffer> view =
		state().AllocateUniformBuffer("RenderView", 944, RBOU_DYNAMIC, &ViewMembers);
	zoxRHI::cShaders->SetDefaultShaders();
	const std::vector<unsigned char> reference = DrawViewQuad(*view);
	zoxRHIShader* missing = zoxRHI::cShaders->LoadShaderProgram("progs/missing_for_draw");
	const std::vector<unsigned char> fallback = DrawViewQuad(*view, missing);
	// The index is the green byte of pixel (96, 64). Without this check two black pictures would
	// also count as equal.
	EXPECT_EQ(reference[static_cast<size_t>((64 * 128 + 96) * 4 + 1)], 255) << "the reference drew its quad";
	EXPECT_EQ(fallback, reference);
}

TEST_F(UniformBlockGL, ReloadingAfterAnEditChangesThePicture) {
	// The program reads no uniforms and has a fixed colour, so the pixel depends on nothing but
	// the text of the file.
	const auto program = [](const char* colour) {
		return std::string("#ifdef SHADER_VERTEX\nin vec3 attrib0;\nvoid main() { gl_Position = vec4(attrib0, 1.0); }\n"
						   "#endif\n#ifdef SHADER_PIXEL\nvoid main() { outFragment0 = ") +
			colour + "; }\n#endif\n";
	};
	// The corners are given in device units and fill the whole window. Three floats make the
	// stride of 12 passed below.
	static const float corners[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
	static const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
	static const rhiVertexLayoutInfo_t layout[] = {{RVA_ATTRIB0, RVET_FLOAT3, 0, 0}};
	zoxRefCountPtr<zoxRHIBuffer> vb = state().AllocateVertexBuffer(const_cast<float*>(corners), 4, 12, RBOU_STATIC);
	zoxRefCountPtr<zoxRHIBuffer> ib = state().AllocateIndexBuffer(const_cast<uint32_t*>(indices), 6, 4, RBOU_STATIC);
	state().SetCull(false);
	const auto draw = [&](zoxRHIShader* shader) {
		// The clear removes the colour of the previous draw, so a draw that fails cannot pass by
		// showing the old pixel.
		state().ClearBuffer(zoxRHIState::BUFFER_ALL);
		shader->Bind();
		state().DrawIndexedGeometry(RGT_TRIANGLES, vb.Get(), ib.Get(), layout, 1, 6, 0);
		return Pixel(64, 64);
	};
	zoxRHIShader* tint = LoadTestProgram("progs/test_tint", program("vec4(1.0, 0.0, 0.0, 1.0)"));
	ASSERT_FALSE(tint->LinkFailed()) << app().printed;
	EXPECT_EQ(draw(tint), (std::array<unsigned char, 4>{255, 0, 0, 255}));

	// Writing the file changes nothing by itself; the program is built from it when ReloadShaders
	// runs.
	WriteDataFile("progs/test_tint.shader", program("vec4(0.0, 0.0, 1.0, 1.0)"));
	zoxRHI::cShaders->ReloadShaders();
	// Code elsewhere may hold on to program pointers, so a reload has to rebuild in place. The
	// pointer from before the edit is then used to draw the new colour.
	EXPECT_EQ(zoxRHI::cShaders->LoadShaderProgram("progs/test_tint"), tint) << "the same object, rebuilt";
	EXPECT_EQ(draw(tint), (std::array<unsigned char, 4>{0, 0, 255, 255}));
	EXPECT_TRUE(zoxRHI::cShaders->HasCurrentProgram()) << "the reload ends with the default program bound";
}

}
