#pragma once
/*
  zoxRenderPostProcessDeinterleave: rebuilds a full-size picture of a view
  the scene draws at reduced size on alternating frames (interlaced
  rendering). Two fields alternate; each keeps its newest and its previous
  picture, so four recent pictures are at hand. Once both fields hold two
  pictures of one size, Process draws the full-size picture from them and
  hands it back in place of the reduced one.

  - StartFrame: the other field becomes current, and its newest slot moves
    on (the old newest becomes its previous).
  - Process(picture, full width, full height): a picture already at full
    size only counts; the 50th in a row lets go of the stored pictures.
    Otherwise the picture is stored as the current field's newest and, when
    the four pictures agree in size and the program linked, the caller's
    reference is replaced by the rebuilt texture and true is answered.
  - Clear: lets go of all four pictures.

  Threads: main thread only, inside the frame's render commands.
*/
#include "framework/zoxRefCountPtr.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>

class zoxRenderPostProcessDeinterleave {
public:
	virtual bool Process(zoxRefCountPtr<zoxRHITexture>& picture, float fullWidth, float fullHeight) = 0;
	virtual void StartFrame() = 0;
	virtual void Clear() = 0;

protected:
	~zoxRenderPostProcessDeinterleave() = default;
};

// The four stored pictures: per field a newest slot index and two slots.
struct interlacedStat_s {
	struct fieldSet_s {
		uint32_t newest = 0;
		zoxRefCountPtr<zoxRHITexture> pictures[2];

		zoxRHITexture* Newest() const { return pictures[newest].Get(); }
		zoxRHITexture* Previous() const { return pictures[newest ^ 1u].Get(); }
	};

	uint32_t currentField = 0;
	fieldSet_s fields[2];

	void Clear();
	bool IsValid() const;
};

extern interlacedStat_s g_sInterlacedStat;
