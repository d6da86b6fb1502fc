#pragma once
/*
  zoxRenderPostProcessMotionBlur: smears the finished scene along each
  pixel's screen-space motion. The scene hands it the resolved colour and
  two textures of its render target: a one-channel depth (unit 1) and the
  two-channel velocity in texture coordinates per frame (unit 2). The
  velocity is scaled by how long the last frame took against a 60 Hz frame
  (uDeltaTime) and limited to r_motionBlurMaxVelocity; r_motionBlurSamples
  taps are averaged along it, skipping taps that lie in front of the pixel.

  Nothing happens with r_motionBlur off, without the program, or while the
  engine's last frame lasted no time (the first frame).

  Threads: main thread only, inside the frame's render commands.
*/
class zoxCvar;
class zoxRHI2DTexture;

class zoxRenderPostProcessMotionBlur {
public:
	virtual void Process(zoxRHI2DTexture* colour, zoxRHI2DTexture* depth, zoxRHI2DTexture* velocity) = 0;
	virtual bool IsEnabled() const = 0;

protected:
	~zoxRenderPostProcessMotionBlur() = default;
};

extern zoxCvar r_motionBlur;
extern zoxCvar r_motionBlurSamples;
extern zoxCvar r_motionBlurMaxVelocity;
