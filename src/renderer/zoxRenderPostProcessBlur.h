#pragma once
/*
  zoxRenderPostProcessBlur: a separable Gaussian blur that does not smear
  across depth edges (bilateral): each tap is weighted by how close its
  depth is to the centre's. Horizontal first, then vertical, each through a
  cached target; the result is copied back into the texture. The stride
  spaces the taps (1 = neighbouring texels).

  Threads: main thread only, inside the frame's render commands.
*/
class zoxRHI2DTexture;

class zoxRenderPostProcessBlur {
public:
	virtual void ProcessBilateralBlur(zoxRHI2DTexture* texture, zoxRHI2DTexture* depth, float stride) = 0;

protected:
	~zoxRenderPostProcessBlur() = default;
};

// The Gaussian weights of the centre tap and the five on each side.
extern const float g_fGaussWeights[6];
