#include "ui/zoxUIUtils.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

#include <vector>

namespace {

bool s_bCustomDefaultStyle = false;

int ScreenW() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
}

int ScreenH() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
}

// The file's bytes from the archives; empty when it cannot be read.
bool ReadArchiveFile(const char* path, std::vector<uint8_t>& out) {
	if (zox::cPakFiles == nullptr || path == nullptr) {
		return false;
	}
	uint8_t* bytes = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFile(path, &bytes, hb_static);
	if (size == zoxPakFile::nosize || bytes == nullptr) {
		return false;
	}
	out.assign(bytes, bytes + size);
	zoxTaggedMemory::Free(bytes, __FILE__, __LINE__);
	return true;
}

void Warn(const char* fmt, const char* path) {
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->Warning(fmt, path);
	}
}

}

AG_Rect zoxUIUtils::GetCenteredRect(int w, int h) {
	return AG_Rect{(ScreenW() - w) / 2, (ScreenH() - h) / 2, w, h};
}

AG_Rect zoxUIUtils::GetCenteredRectPercent(float fw, float fh) {
	const int w = static_cast<int>(ScreenW() * fw);
	const int h = static_cast<int>(ScreenH() * fh);
	return AG_Rect{(ScreenW() - w) / 2, (ScreenH() - h) / 2, w, h};
}

void zoxUIUtils::SetCenteredWindowPercentAndFitHeight(ag_window* window, float fw, int minimumWidth) {
	const int W = ScreenW();
	const int H = ScreenH();
	AG_WindowSetGeometryRect(window, AG_Rect{0, 0, W, H}, 1);
	float w = W * fw;
	if (minimumWidth > 0 && minimumWidth > w) {
		w = static_cast<float>(minimumWidth);
	}
	int d = 0;
	// Breadth first from the window's first child: the menus hold their
	// contents in one box there.
	std::vector<ag_object*> queue;
	if (window->wid.obj.firstChild != nullptr) {
		queue.push_back(window->wid.obj.firstChild);
	}
	for (size_t i = 0; i < queue.size(); ++i) {
		ag_object* o = queue[i];
		for (ag_object* child = o->firstChild; child != nullptr; child = child->next) {
			queue.push_back(child);
		}
		if (i == 0) {
			continue;
		}
		if (AG_ClassIsNamed(o->cls, "AG_Widget:AG_Box:*") || AG_ClassIsNamed(o->cls, "AG_Widget:AG_ZoxMenuBox:*")) {
			continue;
		}
		const ag_widget* widget = reinterpret_cast<const ag_widget*>(o);
		if (widget->rView.y2 > d) {
			d = widget->rView.y2;
		}
	}
	const int width = static_cast<int>(w);
	AG_WindowSetGeometryRect(window, AG_Rect{(W - width) / 2, (H - d - 8) / 2, width, d + 8}, 1);
}

void zoxUIUtils::ResizeWindowToMaxOf(ag_window* window, float percent, float aspect, const char* text, int padding) {
	const int W = ScreenW();
	const int H = ScreenH();
	int w = static_cast<int>(percent * W / 100);
	if (text != nullptr) {
		int tw = 0;
		int th = 0;
		AG_TextSize(text, &tw, &th);
		if (tw + padding > w) {
			w = tw + padding;
		}
	}
	const int h = static_cast<int>(w * aspect);
	AG_WindowSetGeometryRect(window, AG_Rect{(W - w) / 2, (H - h) / 2, w, h}, 1);
}

void zoxUIUtils::RepositionWithinScreenLimits(ag_window* window) {
	const ag_driver_sw* sw = agDriverSw;
	if (sw == nullptr) {
		return;
	}
	const int dw = static_cast<int>(sw->w);
	const int dh = static_cast<int>(sw->h);
	const int mx = sw->xMargin;
	const int my = sw->yMargin;
	ag_widget& wid = window->wid;
	if (wid.x + wid.w > dw - mx) {
		wid.x = dw - mx - wid.w;
	}
	if (wid.y + wid.h > dh - my) {
		wid.y = dh - my - wid.h;
	}
	if (wid.x < mx) {
		wid.x = mx;
	}
	if (wid.y < my) {
		wid.y = my;
	}
	wid.flags |= AG_WIDGET_UPDATE_WINDOW;
}

int zoxUIUtils::GetFontScale(int size) {
	const int H = ScreenH();
	if (H == 0) {
		return 0;
	}
	const float aspect = static_cast<float>(ScreenW()) / H;
	return static_cast<int>(size * 100 * (ScreenW() * 0.00048828125f) / aspect * 1.3333334f);
}

AG_Surface* zoxUIUtils::SurfaceFromBMPResource(const char* path) {
	std::vector<uint8_t> bytes;
	if (!ReadArchiveFile(path, bytes)) {
		return nullptr;
	}
	AG_DataSource* ds = AG_OpenConstCore(bytes.data(), bytes.size());
	AG_Surface* surface = AG_ReadSurfaceFromBMP(ds);
	AG_CloseCore(ds);
	return surface;
}

void zoxUIUtils::LoadStyleSheet(ag_style_sheet* stylesheet, const char* path) {
	if (path != nullptr) {
		std::vector<uint8_t> bytes;
		if (!ReadArchiveFile(path, bytes)) {
			Warn("Could not open stylesheet '%s'\n", path);
			return;
		}
		ag_style_sheet* target = stylesheet ? stylesheet : &agDefaultStyleSheet;
		if (AG_LoadStyleSheetFromCore(target, bytes.data(), bytes.size()) == -1) {
			Warn("Failed to parse stylesheet '%s'\n", path);
		} else if (stylesheet == nullptr) {
			s_bCustomDefaultStyle = true;
		}
		return;
	}
	if (stylesheet == nullptr && !s_bCustomDefaultStyle) {
		return;
	}
	ag_style_sheet* target = stylesheet ? stylesheet : &agDefaultStyleSheet;
	if (AG_LoadStyleSheet(target, "_agStyleDefault") == -1) {
		Warn("%s", "Failed to load stylesheet agStyleDefault\n");
	} else if (stylesheet == nullptr) {
		s_bCustomDefaultStyle = false;
	}
}

bool zoxUIUtils::SetSurfaceShadowing(void* widget, bool on) {
	return AG_SetInt(widget, "zoxRHISurfaceShadowed", on ? 1 : 0) != nullptr;
}

bool zoxUIUtils::SetSurfaceShading(void* widget, AG_Color colour) {
	return AG_SetUint32(widget, "zoxRHISurfaceShade", AG_ColorPack(colour)) != nullptr;
}
