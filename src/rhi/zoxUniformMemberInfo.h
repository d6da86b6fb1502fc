#pragma once
/*
  zoxUniformMemberInfo: one member of a uniform block as the renderer
  declares it. The renderer's block classes append their members, in
  declaration order, to a zoxArray of these when a uniform buffer is made;
  the render hardware interface reads all six fields to lay the block out
  (real uniform buffers) or to copy it into programs member by member
  (emulated ones).

  - m_szName: the uniform's name in the shaders ("uModelViewMatrix").
  - m_iType: TYPE_FLOAT (3) for 32-bit floats; 1, 2 and 4 are 32-bit
    integers (the renderer's blocks use TYPE_INT, 1).
  - m_iAlignment: bytes, a power of two: 4 for a scalar, 8 for a
    two-component vector, 16 for three- and four-component vectors and
    matrices.
  - m_iColumns: components per row, 1 to 4; m_iRows: 1 for scalars and
    vectors, 4 for 4x4 matrices; m_iCount: array length, 1 for one value.

  A plain value; any thread may build one.
*/
#include "framework/zoxStr.h"

struct zoxUniformMemberInfo {
	static constexpr int TYPE_INT = 1;
	static constexpr int TYPE_FLOAT = 3;

	zoxStr m_szName;
	int m_iType = TYPE_FLOAT;
	int m_iAlignment = 4;
	int m_iColumns = 1;
	int m_iRows = 1;
	int m_iCount = 1;
};
