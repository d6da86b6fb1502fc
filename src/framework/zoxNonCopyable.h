#pragma once
/*
  zoxNonCopyable: a private base for classes whose objects own something that
  must not be duplicated (an open file, a registration). Copying and copy
  assignment are deleted; moving is left to the derived class.
*/

class zoxNonCopyable {
protected:
	zoxNonCopyable() = default;
	~zoxNonCopyable() = default;

public:
	zoxNonCopyable(const zoxNonCopyable&) = delete;
	zoxNonCopyable& operator=(const zoxNonCopyable&) = delete;
};
