/*
 * Turns shader names into linked GL programs and hands out a usable program even where a build
 * goes wrong. A request first searches the hash buckets; a miss creates the program in its bucket
 * and passes it to CompileShader, which tries the file as found, then the game's own files when a
 * mod replaced something, and for a missing file the default program's GL objects. Init has to
 * succeed before any load, because that last step needs the default program. The current program
 * is held as a pointer and a GL id, and both are cleared wherever the objects behind them are
 * about to go.
 */
#include "rhi/opengl/zoxRHIShaderManagerGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "framework/zoxAssert.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "framework/zoxArray.h"
#include "framework/zoxException.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/opengl/zoxRHIUniformBufferGL.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using zoxGL::gl;

namespace {

// The cast is unchecked: it relies on the buckets and the retired list holding nothing but
// zoxRHIShaderGL nodes.
zoxRHIShaderGL* ProgramOf(zoxLinklist<zoxResource>* node) {
	return static_cast<zoxRHIShaderGL*>(node->Owner());
}

}

zoxRHIShaderManagerGL::~zoxRHIShaderManagerGL() {
	// Runs at process exit, when the GL library may already be unloaded:
	// the GL objects went with the context, so only the names are dropped.
	auto destroy = [](zoxRHIShaderGL* program) {
		program->ForgetGLObjects();
		delete program;
	};
	if (m_pDefaultShader) {
		destroy(m_pDefaultShader);
		m_pDefaultShader = nullptr;
	}
	// The loop ends only because deleting a program takes its node out of the list. The default
	// program sits in a bucket too, so it had to be destroyed before this point to avoid a second
	// delete.
	for (int i = 0; i < NUM_BUCKETS; ++i) {
		while (!m_buckets[i].IsListEmpty()) {
			destroy(ProgramOf(m_buckets[i].NextNode()));
		}
	}
	while (!m_retired.IsListEmpty()) {
		destroy(ProgramOf(m_retired.NextNode()));
	}
	if (zoxRHI::cShaders == this) {
		zoxRHI::cShaders = nullptr;
	}
}

// Text after the second number is ignored, so "4.60 build 12" gives 460. A null or unreadable text
// leaves both numbers at 0, which gives 0 and fails the minimum check in Init.
int zoxRHIShaderManagerGL::ParseGLSLVersion(const char* text) {
	int major = 0;
	int minor = 0;
	if (text) {
		std::sscanf(text, "%d.%d", &major, &minor);
	}
	char joined[32];
	std::snprintf(joined, sizeof(joined), "%i%02i", major, minor);
	return std::atoi(joined);
}

int zoxRHIShaderManagerGL::BucketOf(const char* name) {
	// The mask picks a valid bucket only while NUM_BUCKETS is a power of two. With 2048 it keeps
	// the low 11 bits, so a hash of 2049 lands in bucket 1.
	return static_cast<int>(zoxStr::Hash(name) & (NUM_BUCKETS - 1));
}

zoxRHIShaderGL* zoxRHIShaderManagerGL::FindProgram(const char* name) const {
	const zoxLinklist<zoxResource>& head = m_buckets[BucketOf(name)];
	for (zoxLinklist<zoxResource>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (std::strcmp(node->Owner()->GetName().c_str(), name) == 0) {
			return ProgramOf(node);
		}
	}
	return nullptr;
}

void zoxRHIShaderManagerGL::Init() {
	zoxEmptyUniformBlockCaches();
	m_pVersionText = reinterpret_cast<const char*>(gl.GetString(GL_SHADING_LANGUAGE_VERSION));
	zoxPlatform::cApp->Printf("GL_SHADING_LANGUAGE_VERSION: %s\n", m_pVersionText ? m_pVersionText : "");
	m_iGLSLVersion = ParseGLSLVersion(m_pVersionText);
	if (m_iGLSLVersion < 150) {
		char message[160];
		std::snprintf(message, sizeof(message),
			"GL shader version %i is below minimum requirements (150 or above is required).\n", m_iGLSLVersion);
		throw zoxException(message);
	}
	InitDefaultShader();
	if (!m_pDefaultShader || m_pDefaultShader->m_bLinkFailed) {
		// The box this ends in is all a player sees: it names what failed.
		const zoxStr error = m_pDefaultShader ? m_pDefaultShader->LinkError() : zoxStr();
		char message[zoxException::MESSAGE_SIZE];
		std::snprintf(message, sizeof(message), "Default shader contains errors: program %s (file %s.shader): %s",
			DEFAULT_PROGRAM, DEFAULT_PROGRAM, error.IsEmpty() ? "it did not link" : error.c_str());
		throw zoxException(message);
	}
	if (zoxRHIStateGL* state = zoxGL::State()) {
		state->ResetVertexAttributeState();
	}
	m_pDefaultShader->Bind();
	// The id is cleared although the default was just bound, so HasCurrentProgram answers false
	// until a program is bound again.
	m_dwCurrentProgram = 0;
	gl.UseProgram(0);
}

void zoxRHIShaderManagerGL::InitDefaultShader() {
	if (m_pDefaultShader) {
		delete m_pDefaultShader;
		m_pDefaultShader = nullptr;
		m_pCurrentProgram = nullptr;
		m_dwCurrentProgram = 0;
	}
	// The member is set before compiling because CompileShader compares against it to tell the
	// default program, whose missing file throws, from one that may borrow.
	m_pDefaultShader = new zoxRHIShaderGL(*this, m_buckets[BucketOf(DEFAULT_NAME)], DEFAULT_NAME);
	CompileShader(DEFAULT_PROGRAM, m_pDefaultShader);
}

zoxRHIShaderManagerGL::build_e zoxRHIShaderManagerGL::BuildProgram(const zoxStr& file, zoxRHIShaderGL* program) {
	// A text the preprocessor refuses is a program that does not build, not
	// the end of the game: it may be a mod's, with the game's own beneath.
	try {
		if (!program->Compile(file.c_str(), RST_VERTEX, true) || !program->Compile(file.c_str(), RST_PIXEL, true)) {
			return BUILD_NOT_FOUND;
		}
	} catch (const zoxException& error) {
		zoxPlatform::cApp->Warning("zoxRHIShaderManagerGL::CompileShader: %s: %s\n", file.c_str(), error.GetMessage());
		return BUILD_FAILED;
	}
	return program->Link() ? BUILT : BUILD_FAILED;
}

bool zoxRHIShaderManagerGL::BuildFromGameFiles(const char* programName, const zoxStr& file, zoxRHIShaderGL* program) {
	zoxPakFile* files = zox::cPakFiles;
	if (!files || !zoxPakFile::m_bModded) {
		return false;
	}
	// The mod's files the program reads: its own text, else (the game's own
	// text failing with the mod's includes) the includes mods replace.
	zoxArray<zoxPakFile::fileSource_s> modFiles;
	zoxPakFile::fileSource_s source;
	if (files->FindSource(file.c_str(), source) && source.userArchive) {
		modFiles.Add(source);
	} else {
		zoxArray<zoxStr> includes;
		files->GetMatchingFiles(includes, SHADER_INCLUDE_SUFFIX, zoxPakFile::FM_CONTAINS);
		for (const zoxStr& include : includes) {
			if (files->FindSource(include.c_str(), source) && source.userArchive) {
				modFiles.Add(source);
			}
		}
	}
	if (modFiles.Length() == 0) {
		return false;
	}
	// The failed attempt has left its stage objects and program behind, so the second build starts
	// from a fresh GL program.
	program->Delete();
	program->CreateProgramObject();
	bool built = false;
	{
		// Lives only for this build: the closing brace ends the restriction to game files before
		// the mod entries are refused below.
		const zoxPakGameFilesOnly gameFiles;
		built = BuildProgram(file, program) == BUILT;
	}
	if (!built) {
		return false;
	}
	// One reason for every program: an include many programs read is named once.
	zoxPlatform::cApp->DPrintf("%s is built from the game's own files\n", programName);
	for (const zoxPakFile::fileSource_s& modFile : modFiles) {
		files->RefuseModEntry(modFile, MOD_SHADER_REFUSAL);
	}
	return true;
}

void zoxRHIShaderManagerGL::CompileShader(const char* programName, zoxRHIShaderGL* program) {
	zoxStr file = programName;
	file += ".shader";
	const build_e built = BuildProgram(file, program);
	if (built == BUILT || BuildFromGameFiles(programName, file, program)) {
		return;
	}
	// Read but not built: the link's failure is reported where the program
	// is used (the default's ends the game).
	if (built == BUILD_FAILED) {
		return;
	}
	if (program == m_pDefaultShader) {
		char message[zoxException::MESSAGE_SIZE];
		std::snprintf(message, sizeof(message), "zoxRHIShaderManagerGL::CompileShader: Default shader not found (%s)\n",
			file.c_str());
		throw zoxException(message);
	}
	zoxAssert(m_pDefaultShader != nullptr);
	if (!m_pDefaultShader) {
		return;
	}
	program->Borrow(*m_pDefaultShader);
	program->Link();
}

zoxRHIShader* zoxRHIShaderManagerGL::LoadShaderProgram(const char* name) {
	if (!name) {
		return nullptr;
	}
	if (zoxRHIShaderGL* found = FindProgram(name)) {
		// A program that failed to build is found here as well, so it is not compiled again on
		// each request; ReloadShaders gives it another try.
		return found;
	}
	zoxRHIShaderGL* program = new zoxRHIShaderGL(*this, m_buckets[BucketOf(name)], name);
	CompileShader(name, program);
	return program;
}

bool zoxRHIShaderManagerGL::SetDefaultShaders() {
	zoxAssert(m_pDefaultShader);
	if (!m_pDefaultShader) {
		return false;
	}
	return m_pDefaultShader->Bind();
}

bool zoxRHIShaderManagerGL::HasCurrentProgram() {
	// Both halves are needed: after Init the id is 0 while the pointer may still name the default
	// program.
	return m_pCurrentProgram != nullptr && m_dwCurrentProgram != 0;
}

void zoxRHIShaderManagerGL::ReloadShaders() {
	m_dwCurrentProgram = 0;
	m_pCurrentProgram = nullptr;
	if (zoxRHIStateGL* state = zoxGL::State()) {
		state->ResetVertexAttributeState();
	}
	zoxEmptyUniformBlockCaches();

	// The default program first: programs that fall back on it must borrow
	// its new objects, not the ones about to be deleted.
	zoxRHIShaderGL* oldDefault = m_pDefaultShader;
	if (oldDefault) {
		InitDefaultShader();
	}
	for (int i = 0; i < NUM_BUCKETS; ++i) {
		zoxLinklist<zoxResource>& head = m_buckets[i];
		for (zoxLinklist<zoxResource>* node = head.NextNode(); node != &head;) {
			zoxLinklist<zoxResource>* next = node->NextNode();
			zoxRHIShaderGL* program = ProgramOf(node);
			// The new default was linked into one of these buckets a moment ago and is already
			// built.
			if (program != m_pDefaultShader) {
				program->Delete();
				program->CreateProgramObject();
				CompileShader(program->GetName().c_str(), program);
			}
			node = next;
		}
	}
	SetDefaultShaders();
}

void zoxRHIShaderManagerGL::Shutdown() {
	if (m_pDefaultShader) {
		m_pDefaultShader->Delete();
		delete m_pDefaultShader;
		m_pDefaultShader = nullptr;
	}
	for (int i = 0; i < NUM_BUCKETS; ++i) {
		zoxLinklist<zoxResource>& head = m_buckets[i];
		while (!head.IsListEmpty()) {
			zoxRHIShaderGL* program = ProgramOf(head.NextNode());
			program->Delete();
			// Moving the node empties the bucket and so ends the loop. Retired programs are not
			// searched by FindProgram, so a later load under the same name makes a new object.
			program->m_node.AddToList(m_retired);
		}
	}
	m_pCurrentProgram = nullptr;
	m_dwCurrentProgram = 0;
}
