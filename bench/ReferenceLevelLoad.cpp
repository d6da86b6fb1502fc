// The least a level's load can cost on this device: what the program's load
// of a level read and made (the manifest MorvanethFrameProbe -load wrote),
// done directly, with no engine code: the files read out of the data pack
// (a zip archive, inflated with zlib; PNG pictures decoded with libpng), the
// same texture images and storage (with the same sub-images), buffer stores
// and render buffers made with plain GL
// calls in an SDL window with the engine's context attributes, each program
// the load drew with (linked before, as the program links its programs at
// its start) drawn once (a software device compiles a program at its first
// draw), then one frame cleared and presented. The level load benchmark runs it beside the program.
//
//   zox_reference_level_load <pack> <manifest folder> <width> <height>
//
// Prints one line: "reference load_ms <ms> files <n> missing <n> textures
// <n> buffers <n> programs <n> failed <n> read_ms <ms> decode_ms <ms>
// upload_ms <ms> first_frame_ms <ms>", the time from the first file read to
// the present (the pack's directory is read before it, as the program has
// its pack open before a load) and the time in each stage: the files read
// and inflated, the pictures decoded, the GL objects made, the programs
// drawn and the frame presented.
#include <SDL.h>
#include <png.h>
#include <zlib.h>

#define GL_GLEXT_PROTOTYPES 0
#include <GL/glcorearb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

#define REFERENCE_GL(X) \
	X(PFNGLGENTEXTURESPROC, GenTextures) \
	X(PFNGLBINDTEXTUREPROC, BindTexture) \
	X(PFNGLTEXIMAGE2DPROC, TexImage2D) \
	X(PFNGLTEXSTORAGE2DPROC, TexStorage2D) \
	X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D) \
	X(PFNGLTEXPARAMETERIPROC, TexParameteri) \
	X(PFNGLGENBUFFERSPROC, GenBuffers) \
	X(PFNGLBINDBUFFERPROC, BindBuffer) \
	X(PFNGLBUFFERDATAPROC, BufferData) \
	X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers) \
	X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer) \
	X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage) \
	X(PFNGLCREATESHADERPROC, CreateShader) \
	X(PFNGLSHADERSOURCEPROC, ShaderSource) \
	X(PFNGLCOMPILESHADERPROC, CompileShader) \
	X(PFNGLCREATEPROGRAMPROC, CreateProgram) \
	X(PFNGLATTACHSHADERPROC, AttachShader) \
	X(PFNGLLINKPROGRAMPROC, LinkProgram) \
	X(PFNGLGETPROGRAMIVPROC, GetProgramiv) \
	X(PFNGLUSEPROGRAMPROC, UseProgram) \
	X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) \
	X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
	X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
	X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
	X(PFNGLDRAWARRAYSPROC, DrawArrays) \
	X(PFNGLVIEWPORTPROC, Viewport) \
	X(PFNGLCLEARCOLORPROC, ClearColor) \
	X(PFNGLCLEARPROC, Clear) \
	X(PFNGLFINISHPROC, Finish)

struct gl_s {
#define REFERENCE_DECLARE(type, name) type name = nullptr;
	REFERENCE_GL(REFERENCE_DECLARE)
#undef REFERENCE_DECLARE
} gl;

bool LoadGL() {
#define REFERENCE_LOAD(type, name) \
	gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
	if (!gl.name) { \
		std::fprintf(stderr, "no gl%s\n", #name); \
		return false; \
	}
	REFERENCE_GL(REFERENCE_LOAD)
#undef REFERENCE_LOAD
	return true;
}

// A zip archive's entries by name: where the data starts is found at the
// read, as a reader that opens the entry would.
struct entry_s {
	uint16_t method = 0;
	uint32_t packedSize = 0;
	uint32_t size = 0;
	uint32_t headerOffset = 0;
};

uint16_t U16(const unsigned char* p) {
	return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		(static_cast<uint32_t>(p[3]) << 24);
}

bool ReadDirectory(std::FILE* pack, std::map<std::string, entry_s>& entries) {
	std::fseek(pack, 0, SEEK_END);
	const long size = std::ftell(pack);
	const long tail = size < 65557 ? size : 65557;
	std::vector<unsigned char> end(static_cast<size_t>(tail));
	std::fseek(pack, size - tail, SEEK_SET);
	if (std::fread(end.data(), 1, end.size(), pack) != end.size()) {
		return false;
	}
	long at = tail - 22;
	while (at >= 0 && U32(&end[static_cast<size_t>(at)]) != 0x06054b50) {
		--at;
	}
	if (at < 0) {
		return false;
	}
	const uint32_t directorySize = U32(&end[static_cast<size_t>(at) + 12]);
	const uint32_t directoryOffset = U32(&end[static_cast<size_t>(at) + 16]);
	std::vector<unsigned char> directory(directorySize);
	std::fseek(pack, directoryOffset, SEEK_SET);
	if (std::fread(directory.data(), 1, directory.size(), pack) != directory.size()) {
		return false;
	}
	for (size_t p = 0; p + 46 <= directory.size() && U32(&directory[p]) == 0x02014b50;) {
		entry_s entry;
		entry.method = U16(&directory[p + 10]);
		entry.packedSize = U32(&directory[p + 20]);
		entry.size = U32(&directory[p + 24]);
		const uint16_t nameLength = U16(&directory[p + 28]);
		const uint16_t extraLength = U16(&directory[p + 30]);
		const uint16_t commentLength = U16(&directory[p + 32]);
		entry.headerOffset = U32(&directory[p + 42]);
		entries[std::string(reinterpret_cast<const char*>(&directory[p + 46]), nameLength)] = entry;
		p += 46u + nameLength + extraLength + commentLength;
	}
	return true;
}

bool ReadEntry(std::FILE* pack, const entry_s& entry, std::vector<unsigned char>& out) {
	unsigned char header[30];
	std::fseek(pack, entry.headerOffset, SEEK_SET);
	if (std::fread(header, 1, sizeof(header), pack) != sizeof(header) || U32(header) != 0x04034b50) {
		return false;
	}
	std::fseek(pack, U16(header + 26) + U16(header + 28), SEEK_CUR);
	std::vector<unsigned char> packed(entry.packedSize);
	if (std::fread(packed.data(), 1, packed.size(), pack) != packed.size()) {
		return false;
	}
	out.resize(entry.size);
	if (entry.method == 0) {
		out = packed;
		return true;
	}
	z_stream stream{};
	if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
		return false;
	}
	stream.next_in = packed.data();
	stream.avail_in = static_cast<uInt>(packed.size());
	stream.next_out = out.data();
	stream.avail_out = static_cast<uInt>(out.size());
	const int result = inflate(&stream, Z_FINISH);
	inflateEnd(&stream);
	return result == Z_STREAM_END;
}

// A PNG picture decoded to RGBA, as the program decodes its textures.
void DecodePng(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& pixels) {
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
		return;
	}
	image.format = PNG_FORMAT_RGBA;
	pixels.resize(PNG_IMAGE_SIZE(image));
	png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
}

bool EndsWith(const std::string& text, const char* end) {
	const size_t length = std::strlen(end);
	return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

std::string ReadText(const std::string& path) {
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

}

int main(int argc, char** argv) {
	if (argc != 5) {
		std::fprintf(stderr, "usage: %s <pack> <manifest folder> <width> <height>\n", argv[0]);
		return 2;
	}
	const std::string folder = argv[2];
	const int width = std::atoi(argv[3]);
	const int height = std::atoi(argv[4]);
	std::vector<std::string> lines;
	{
		std::istringstream manifest(ReadText(folder + "/manifest"));
		for (std::string line; std::getline(manifest, line);) {
			lines.push_back(line);
		}
	}
	std::FILE* pack = std::fopen(argv[1], "rb");
	std::map<std::string, entry_s> entries;
	if (!pack || !ReadDirectory(pack, entries)) {
		std::fprintf(stderr, "cannot read the pack %s\n", argv[1]);
		return 1;
	}

	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	SDL_Window* window = SDL_CreateWindow("reference level load", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
		height, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
	SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
	if (!context || !LoadGL()) {
		std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetSwapInterval(0);
	// The window as the program's is before its load: shown and presented.
	gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	SDL_GL_SwapWindow(window);
	gl.Finish();

	// The programs: the program links its programs at its start, before
	// any load; the load draws with them, and that first draw is when a
	// software device compiles them.
	std::vector<GLuint> linked;
	int programs = 0, failed = 0;
	for (size_t i = 0; i < lines.size(); ++i) {
		if (lines[i].rfind("program ", 0) != 0) {
			continue;
		}
		const GLuint program = gl.CreateProgram();
		while (i + 1 < lines.size() && lines[i + 1].rfind("shader ", 0) == 0) {
			std::istringstream shaderWords(lines[++i]);
			std::string word, file;
			GLenum type = 0;
			shaderWords >> word >> type >> file;
			const std::string source = ReadText(folder + "/" + file);
			const GLchar* text = source.c_str();
			const GLuint shader = gl.CreateShader(type);
			gl.ShaderSource(shader, 1, &text, nullptr);
			gl.CompileShader(shader);
			gl.AttachShader(program, shader);
		}
		gl.LinkProgram(program);
		GLint ok = 0;
		gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
		if (ok) {
			linked.push_back(program);
			programs += 1;
		} else {
			failed += 1;
		}
	}
	gl.Finish();

	const auto start = std::chrono::steady_clock::now();
	// The time in each stage, as the program's load splits its own.
	double readMs = 0.0, decodeMs = 0.0, uploadMs = 0.0;
	auto since = [](std::chrono::steady_clock::time_point from) {
		return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
	};
	int files = 0, missing = 0, textures = 0, buffers = 0;
	std::vector<unsigned char> bytes;
	std::vector<unsigned char> pixels;
	std::vector<unsigned char> scratch;
	// The program's texture names and the ones made here for them.
	std::map<GLuint, GLuint> made;
	for (size_t i = 0; i < lines.size(); ++i) {
		std::istringstream words(lines[i]);
		std::string kind;
		words >> kind;
		const auto begun = std::chrono::steady_clock::now();
		if (kind == "file") {
			const std::string name = lines[i].substr(5);
			const auto found = entries.find(name);
			const bool read = found != entries.end() && ReadEntry(pack, found->second, bytes);
			readMs += since(begun);
			if (!read) {
				missing += 1;
				continue;
			}
			files += 1;
			if (EndsWith(name, ".png")) {
				const auto decoding = std::chrono::steady_clock::now();
				DecodePng(bytes, pixels);
				decodeMs += since(decoding);
			}
			continue;
		}
		if (kind == "texture") {
			GLenum target = 0, format = 0, type = 0;
			GLint level = 0, internalFormat = 0;
			GLsizei w = 0, h = 0;
			int hasPixels = 0;
			words >> target >> level >> internalFormat >> w >> h >> format >> type >> hasPixels;
			// Eight bytes a texel is more than any format the program uploads
			// pixels in takes.
			const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 8;
			if (hasPixels && scratch.size() < size) {
				scratch.resize(size, 0x80);
			}
			GLuint name = 0;
			if (level == 0) {
				gl.GenTextures(1, &name);
				gl.BindTexture(target, name);
				gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			}
			gl.TexImage2D(target, level, internalFormat, w, h, 0, format, type, hasPixels ? scratch.data() : nullptr);
			textures += 1;
		} else if (kind == "storage") {
			GLuint programName = 0;
			GLenum target = 0, internalFormat = 0;
			GLsizei levels = 0, w = 0, h = 0;
			words >> programName >> target >> levels >> internalFormat >> w >> h;
			GLuint name = 0;
			gl.GenTextures(1, &name);
			gl.BindTexture(target, name);
			gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			gl.TexStorage2D(target, levels, internalFormat, w, h);
			made[programName] = name;
			textures += 1;
		} else if (kind == "subimage") {
			// Into the texture of that name the load made; the program's
			// updates of older textures (made at its start) have no match.
			GLuint programName = 0;
			GLenum target = 0, format = 0, type = 0;
			GLint level = 0, x = 0, y = 0;
			GLsizei w = 0, h = 0;
			words >> programName >> target >> level >> x >> y >> w >> h >> format >> type;
			const auto found = made.find(programName);
			if (found == made.end()) {
				continue;
			}
			const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 8;
			if (scratch.size() < size) {
				scratch.resize(size, 0x80);
			}
			gl.BindTexture(target, found->second);
			gl.TexSubImage2D(target, level, x, y, w, h, format, type, scratch.data());
		} else if (kind == "buffer") {
			GLenum target = 0;
			size_t size = 0;
			words >> target >> size;
			if (scratch.size() < size) {
				scratch.resize(size, 0x80);
			}
			GLuint name = 0;
			gl.GenBuffers(1, &name);
			gl.BindBuffer(target, name);
			gl.BufferData(target, static_cast<GLsizeiptr>(size), scratch.data(), GL_STATIC_DRAW);
			buffers += 1;
		} else if (kind == "renderbuffer") {
			GLenum format = 0;
			GLsizei w = 0, h = 0;
			words >> format >> w >> h;
			GLuint name = 0;
			gl.GenRenderbuffers(1, &name);
			gl.BindRenderbuffer(GL_RENDERBUFFER, name);
			gl.RenderbufferStorage(GL_RENDERBUFFER, format, w, h);
		}
		uploadMs += since(begun);
	}
	const auto drawing = std::chrono::steady_clock::now();
	// Each program drawn once, so that the device compiles it.
	const float triangle[6] = {-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f};
	GLuint vertexArray = 0;
	GLuint vertices = 0;
	gl.GenVertexArrays(1, &vertexArray);
	gl.BindVertexArray(vertexArray);
	gl.GenBuffers(1, &vertices);
	gl.BindBuffer(GL_ARRAY_BUFFER, vertices);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
	gl.EnableVertexAttribArray(0);
	gl.Viewport(0, 0, width, height);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	for (GLuint program : linked) {
		gl.UseProgram(program);
		gl.DrawArrays(GL_TRIANGLES, 0, 3);
	}
	SDL_GL_SwapWindow(window);
	gl.Finish();
	const double firstFrameMs = since(drawing);
	const double ms = since(start);
	std::printf("reference load_ms %.3f files %d missing %d textures %d buffers %d programs %d failed %d read_ms %.3f "
				"decode_ms %.3f upload_ms %.3f first_frame_ms %.3f\n",
		ms, files, missing, textures, buffers, programs, failed, readMs, decodeMs, uploadMs, firstFrameMs);

	std::fclose(pack);
	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
