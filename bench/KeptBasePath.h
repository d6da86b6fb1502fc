#pragma once
// The program's base folder (zf_basepath), put back as it was when its owner
// goes. A file system's Init sets it to the program's own folder; a
// benchmark that starts a file system of its own keeps one of these beside
// it, or the shared device's file system, which reads its loose files from
// the base folder, finds none of them in the benchmarks after.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxStr.h"

class keptBasePath_t {
public:
	keptBasePath_t() : m_folder(zf_basepath.GetString()) {}
	~keptBasePath_t() { zf_basepath.Force(m_folder.c_str()); }
	keptBasePath_t(const keptBasePath_t&) = delete;
	keptBasePath_t& operator=(const keptBasePath_t&) = delete;

private:
	zoxStr m_folder;
};
