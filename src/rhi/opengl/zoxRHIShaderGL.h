#pragma once
/*
  zoxRHIShaderGL: one GL program object with its vertex and pixel shader
  objects, compiled from one ".shader" file that holds both stages.

  Compiling a stage runs the file through the preprocessor with the stage's
  definition (SHADER_VERTEX or SHADER_PIXEL) and the device's definitions,
  rewrites the portable keywords (PreProcessShader), puts the fixed GLSL
  1.50 header in front and hands the text to the GL compiler. The compile
  status is never read: errors surface at Link, which prints the logs.

  Conventions every shader file follows: inputs "attrib0".."attrib15" (bound
  to attribute locations 0-15), outputs outFragment0..outFragment3 (declared
  by the header, bound to colour outputs 0-3), var_out / var_in between the
  stages, samplers get texture units in declaration order, user clip planes
  are written through gl_ClipDistance[0..3] with planes "uClipPlane0".."3".

  A program whose file is missing borrows the default program's GL objects
  and draws as it. Borrowed names are never deleted by the borrower: the
  default program owns them.

  Threads: main thread only.
*/
#include "framework/zoxArray.h"
#include "framework/zoxTMap.h"
#include "rhi/zoxRHIShader.h"

#include <cstdint>

class zoxLexer;
class zoxRHIShaderManagerGL;

enum rShaderType_t : int32_t {
	RST_VERTEX = 0,
	RST_PIXEL = 1,
};

class zoxRHIShaderGL final : public zoxRHIShader {
public:
	static constexpr int MAX_CLIP_PLANES = 4;
	static constexpr int MAX_ATTRIBUTES = 16;
	static constexpr int MAX_OUTPUTS = 4;
	// The stages' definition names, indexed by rShaderType_t.
	static const char* const szPreprocessors[2];

	// Links itself at the front of list and makes its GL program object.
	zoxRHIShaderGL(zoxRHIShaderManagerGL& manager, zoxLinklist<zoxResource>& list, const char* name);
	~zoxRHIShaderGL() override;

	bool Link();
	bool Bind() override;
	void Delete() override;

	// One stage from a file of the virtual file system; false (with a
	// warning) when the file is missing, true otherwise whatever the GL
	// compiler thinks of the text. A text the preprocessor refuses ends the
	// program, or with throwOnRefusal throws its zoxException.
	bool Compile(const char* file, rShaderType_t stage, bool throwOnRefusal = false);
	// One stage from an opened lexer; closes the parser's innermost file.
	void Compile(const char* file, zoxLexer* lexer, rShaderType_t stage);
	// One stage from text in memory (no preprocessing, no definitions).
	bool Compile(const char* file, const zoxStr& text, rShaderType_t stage);
	// The stage's text with the keywords rewritten; rebuilds the sampler
	// list and sets the clip-plane-used flags.
	zoxStr PreProcessShader(zoxLexer* lexer);
	// Its pure form, for a GLSL version, shared with the shader fuzzer.
	static zoxStr RewriteShaderText(zoxLexer* lexer, int version, zoxArray<zoxStr>& samplers,
		uint8_t (&clipPlaneUsed)[MAX_CLIP_PLANES]);
	// The information log of a program or shader object, line by line as
	// warnings under a green heading; nothing for an empty log. Answers the
	// log's first line (empty when nothing was printed).
	static zoxStr PrintLog(unsigned int object, const char* label);
	// The first line the compiler or linker had to say about the last failed
	// link; empty after a link that worked.
	const zoxStr& LinkError() const { return m_linkError; }

	// The header every stage's text starts with.
	static zoxStr StageHeader(rShaderType_t stage);
	// The definitions the preprocessor sees for a stage on this device.
	static zoxStr Definitions(rShaderType_t stage, int glslVersion, bool uniformBuffers, bool amd, bool nvidia);

	int LookupUniformLocation(const char* name);
	void SetUniform(const char* name, int value) override;
	void SetUniform(const char* name, const int* values, int count) override;
	void SetUniform(const char* name, const float* values, int count) override;
	void SetUniform(const char* name, float value) override;
	void SetUniform(const char* name, const zoxVec2& value) override;
	void SetUniform(const char* name, const zoxVec3& value) override;
	void SetUniform(const char* name, zoxVec2* values, int count) override;
	void SetUniform(const char* name, zoxVec3* values, int count) override;
	void SetUniform(const char* name, zoxVec4* values, int count) override;
	void SetUniform(const char* name, const zoxVec4& value) override;
	void SetUniform(const char* name, const zoxMatrix& value, bool transpose) override;
	void SetUniform(const char* name, zoxMatrix* values, bool transpose, int count) override;

	// Gives this program's uniform blocks their binding points and binds the
	// blocks' buffers to them; nothing without uniform buffers.
	void BindUniformBuffers();

	// Takes over another program's GL objects (the default program's, for a
	// program whose file is missing); they are not deleted by this program.
	void Borrow(const zoxRHIShaderGL& owner);
	// Drops the GL names without any device call (the context is gone).
	void ForgetGLObjects() {
		m_bLoaded = false;
		m_bBorrowed = false;
		m_dwProgram = m_dwVertexShader = m_dwPixelShader = 0;
	}
	// A new GL program object, for compiling again after Delete.
	void CreateProgramObject();

	uint32_t ProgramId() const { return m_dwProgram; }
	uint32_t VertexShaderId() const { return m_dwVertexShader; }
	uint32_t PixelShaderId() const { return m_dwPixelShader; }
	bool IsBorrowed() const { return m_bBorrowed; }
	bool ClipPlaneUsed(int plane) const { return m_clipPlaneUsed[plane] != 0; }
	const zoxArray<zoxStr>& Samplers() const { return m_samplers; }

	uint8_t m_clipPlaneReset[MAX_CLIP_PLANES] = {};
	uint8_t m_clipPlaneUsed[MAX_CLIP_PLANES] = {};

private:
	void SetNeverClipping(int plane);

	zoxRHIShaderManagerGL& m_manager;
	uint32_t m_dwProgram = 0;
	uint32_t m_dwVertexShader = 0;
	uint32_t m_dwPixelShader = 0;
	bool m_bBorrowed = false;
	zoxTMap<int, zoxStr, const char*> m_locations;
	zoxArray<zoxStr> m_samplers;
	zoxStr m_linkError;
};
