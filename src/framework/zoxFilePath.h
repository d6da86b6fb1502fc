#pragma once
/*
  zoxFilePath: a path held as its parts, a volume, a list of directories, a
  file name and an extension, with two flags: whether it is relative and
  whether it has an extension at all (a name ending in "." has one, empty).

  Rules:
  - "/" and "\" both separate. Two Windows volume forms are understood: a
    volume GUID path ("\\?\Volume{...}\") and a network path (two separators
    and a server name). Drive letters ("C:") are not split off. On this
    platform paths normally have no volume.
  - Directories are never empty and never hold ":", "/" or "\".
  - A dot that begins the name ("dir/.hidden") or sits in a directory
    ("dir.d/file") is not an extension dot.
  - Text forms: GetFullPath (operating-system path), GetFullName (name and
    extension) and GetZPFPath (the virtual file system's form: no volume, "/"
    after every directory).
  - Normalize resolves "." and "..", lower-cases, or makes a relative path
    absolute against a base folder. A ".." that cannot be resolved stays in a
    relative path and is dropped at the root of an absolute one.

  A plain value, not synchronised. FileExists and DirectoryExists ask the
  platform file service and may run on any thread that may use it.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <cstddef>

// Flags of zoxFilePath::GetPath.
enum filePathFlags_e : unsigned {
	FP_VOLUME = 1,       // begin with the volume part
	FP_DIRSEPARATOR = 2, // a separator after every directory, not only between them
	FP_BACKSLASH = 4,    // "\" instead of "/"
};

// Flags of zoxFilePath::Normalize.
enum normalizeFlags_e : unsigned {
	NF_DOTS = 1,      // resolve "." and ".."
	NF_LOWERCASE = 2, // lower-case every part
	NF_ABSOLUTE = 4,  // make a relative path absolute against a base folder
};

class zoxFilePath {
public:
	zoxStr volume;
	zoxStr fileName;
	zoxStr extension;
	zoxArray<zoxStr> directories;
	bool hasExtension;
	bool isRelative;

	zoxFilePath();
	zoxFilePath(const zoxStr& path);
	zoxFilePath(const zoxStr& directory, const zoxStr& file);
	zoxFilePath(const zoxFilePath& other);
	// The source is left an empty path.
	zoxFilePath(zoxFilePath&& other) noexcept;
	zoxFilePath& operator=(const zoxFilePath& other);
	zoxFilePath& operator=(zoxFilePath&& other) noexcept;
	zoxFilePath& operator=(const zoxStr& path);

	// Splits a whole path.
	void Init(const zoxStr& path);
	void Init(const zoxStr& volume, const zoxStr& path, const zoxStr& name, const zoxStr& extension, bool hasExtension);
	// A folder and a bare file name (asserted: the file holds no folder, the
	// folder no file name).
	void Init(const zoxStr& directory, const zoxStr& file);
	// The volume is split off path; an extension is present when not empty.
	void Init(const zoxStr& path, const zoxStr& name, const zoxStr& extension);
	void Init(const zoxStr& volume, const zoxStr& path, const zoxStr& name, const zoxStr& extension);
	void AssignDirectory(const zoxStr& directory);
	// Replaces the directories (and the volume when path names one).
	void SetPath(const zoxStr& path);
	// Replaces the name and extension.
	void SetFullName(const zoxStr& fileName);
	void SetExtension(const zoxStr& extension);
	// An empty extension that still prints its dot.
	void SetEmptyExtension();
	void ClearExtension();
	void Clear();

	// Directories. Adding refuses (false) an empty name or one holding ":",
	// "/" or "\"; an index at or past the end appends.
	bool AppendDirectory(const zoxStr& name);
	bool PrependDirectory(const zoxStr& name);
	bool InsertDirectoryAt(const zoxStr& name, size_t index);
	// The shared empty text when out of range.
	const zoxStr& GetDirectoryAt(size_t index) const;
	const zoxStr& GetLastDirectory() const;
	void RemoveDirectoryAt(size_t index);
	void RemoveLastDirectory();

	// Text forms.
	zoxStr GetPath(unsigned flags) const;
	zoxStr GetFullPath() const;
	zoxStr GetFullName() const;
	zoxStr GetZPFPath() const;

	// Queries.
	bool IsValid() const;
	// A first directory beginning with "~" counts as absolute.
	bool IsAbsolute() const;
	bool FileExists() const;
	bool DirectoryExists() const;
	// False only for NF_ABSOLUTE on a relative path with an empty base.
	bool Normalize(unsigned flags, const zoxStr& base);

private:
	void Move(zoxFilePath& other);
	void CopyFrom(const zoxFilePath& other);
};

// Whether a name typed or read from data stays below the folder it is
// looked up in: not empty, not absolute (no leading slash or backslash, no
// drive letter) and without a ".." part, with either slash.
bool StaysInsideFolder(const char* name);

// Splits full into volume, directory part, name and extension.
void SplitPath(const zoxStr& full, zoxStr& volume, zoxStr& path, zoxStr& name, zoxStr& extension, bool& hasExtension);
// Splits a GUID or network volume off full; rest is full when there is none.
void SplitVolumePath(const zoxStr& full, zoxStr& volume, zoxStr& rest);
