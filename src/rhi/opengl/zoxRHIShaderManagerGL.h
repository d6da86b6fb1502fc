#pragma once
/*
  zoxRHIShaderManagerGL: every shader program of the OpenGL device in a table
  of 2048 bucket lists (bucket zoxStr::Hash(name) AND 2047, names compared
  case-sensitively), the default program "_default" compiled from
  "progs/default", and which program is in use.

  - LoadShaderProgram makes and compiles a program on first request; a
    program whose file is missing draws as the default program.
  - Init (every device start) reads the shading-language version, refuses
    one below 150, and compiles the default program; it throws zoxException
    when the default program is missing or does not link.
  - ReloadShaders compiles every program again under the same objects, so
    pointers held by the renderer stay valid. The default program is rebuilt
    first, so programs that fall back on it borrow its new GL objects.
  - Shutdown releases every GL object; program objects stay allocated (the
    renderer may still hold them) and are destroyed with the manager.
  - The current program is the one a bind or a link made current; it counts
    as current for draws only while its GL program is in use.

  Threads: main thread only; the game thread reaches programs through render
  commands.
*/
#include "framework/zoxLinklist.h"
#include "rhi/opengl/zoxRHIShaderGL.h"
#include "rhi/zoxRHIShaderManager.h"

#include <cstdint>

class zoxRHIShaderManagerGL final : public zoxRHIShaderManager {
public:
	static constexpr int NUM_BUCKETS = 2048;
	static constexpr const char* DEFAULT_NAME = "_default";
	static constexpr const char* DEFAULT_PROGRAM = "progs/default";

	zoxRHIShaderManagerGL() = default;
	~zoxRHIShaderManagerGL();
	zoxRHIShaderManagerGL(const zoxRHIShaderManagerGL&) = delete;
	zoxRHIShaderManagerGL& operator=(const zoxRHIShaderManagerGL&) = delete;

	void Init() override;
	void Shutdown() override;
	zoxRHIShader* LoadShaderProgram(const char* name) override;
	bool SetDefaultShaders() override;
	void ReloadShaders() override;
	bool HasCurrentProgram() override;
	zoxRHIShader* CurrentProgram() override { return m_pCurrentProgram; }

	void InitDefaultShader();
	void CompileShader(const char* programName, zoxRHIShaderGL* program);
	enum build_e {
		BUILT = 0,
		BUILD_NOT_FOUND = 1, // a stage's text is not there
		BUILD_FAILED = 2,    // read, and refused by the preprocessor, the compiler or the linker
	};
	// Compiles and links program from file.
	build_e BuildProgram(const zoxStr& file, zoxRHIShaderGL* program);
	// After program did not build from files a mod replaced (its text, or
	// the includes it may read): builds it again from the game's own files;
	// when that builds, the mod's files are named (zoxPakFile::RefuseModEntry).
	bool BuildFromGameFiles(const char* programName, const zoxStr& file, zoxRHIShaderGL* program);
	static constexpr const char* SHADER_INCLUDE_SUFFIX = ".inc";
	static constexpr const char* MOD_SHADER_REFUSAL = "shader programs do not build with it";

	// "1.50" -> 150, "4.10" -> 410, "4.1" -> 401: major and two-digit minor.
	static int ParseGLSLVersion(const char* text);
	// The bucket a name belongs in.
	static int BucketOf(const char* name);

	zoxRHIShaderGL* DefaultShader() const { return m_pDefaultShader; }
	zoxRHIShaderGL* FindProgram(const char* name) const;
	int GLSLVersion() const { return m_iGLSLVersion; }
	uint32_t CurrentProgramId() const { return m_dwCurrentProgram; }

	// Kept in step by the programs' Bind and Link.
	void SetCurrent(zoxRHIShaderGL* program, uint32_t programId) {
		m_pCurrentProgram = program;
		m_dwCurrentProgram = programId;
	}
	void SetCurrentProgram(zoxRHIShaderGL* program) { m_pCurrentProgram = program; }

private:
	zoxLinklist<zoxResource> m_buckets[NUM_BUCKETS];
	// Programs taken out of the table by Shutdown, destroyed with the manager.
	zoxLinklist<zoxResource> m_retired;
	zoxRHIShaderGL* m_pCurrentProgram = nullptr;
	uint32_t m_dwCurrentProgram = 0;
	zoxRHIShaderGL* m_pDefaultShader = nullptr;
	const char* m_pVersionText = nullptr;
	int m_iGLSLVersion = 0;
};
