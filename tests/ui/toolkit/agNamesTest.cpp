// Every name the UI layer and the menus use from the toolkit, with the
// signatures they call it with: a missing or mistyped one fails the build.
// The values they rely on are checked at compile time too; the stock
// classes and settings, which exist only once the GUI is up, at run time.
#include "agDriverRecorder.h"

#include <type_traits>

using namespace agtest;

namespace {

// Compares types exactly: Same<int, int&> and Same<int, const int> are both false, and the checks
// below depend on that. The function table reaches the same end by casts: static_cast from the
// address compiles only if a function with that signature exists, and picks it out if there are
// overloads. The outer reinterpret_cast merely gives all the entries one element type so they fit
// in one array.
template <class T, class U>
constexpr bool Same = std::is_same_v<T, U>;

// Functions, by the exact pointer type the callers need.
[[maybe_unused]] const void* const kFunctions[] = {
	// core
	reinterpret_cast<const void*>(static_cast<void (*)(AG_AllocFn)>(&AG_SetAllocFunc)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_ReallocFn)>(&AG_SetReallocFunc)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_StrdupFn)>(&AG_SetStrdupFunc)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_FreeFn)>(&AG_SetFreeFunc)),
	reinterpret_cast<const void*>(static_cast<int (*)(const char*, unsigned)>(&AG_InitCore)),
	reinterpret_cast<const void*>(static_cast<int (*)()>(&AG_InitGUIGlobals)),
	reinterpret_cast<const void*>(static_cast<int (*)()>(&AG_InitGUI)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_DestroyGUIGlobals)),
	reinterpret_cast<const void*>(static_cast<void (*)(const AG_TimeOps*)>(&AG_SetTimeOps)),
	reinterpret_cast<const void*>(static_cast<uint32_t (*)()>(&AG_GetTicks)),
	reinterpret_cast<const void*>(static_cast<void (*)(uint32_t)>(&AG_Delay)),
	reinterpret_cast<const void*>(static_cast<void (*)(const char*, ...)>(&AG_FatalError)),
	reinterpret_cast<const void*>(static_cast<const char* (*)()>(&AG_GetError)),
	reinterpret_cast<const void*>(static_cast<void (*)(const char*, ...)>(&AG_SetError)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_FatalFn)>(&AG_SetFatalCallback)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_LogFn)>(&AG_SetLogFunc)),
	reinterpret_cast<const void*>(static_cast<void (*)(int)>(&AG_Terminate)),
	reinterpret_cast<const void*>(static_cast<char* (*)(const char*, ...)>(&AG_Printf)),
	reinterpret_cast<const void*>(static_cast<AG_DataSource* (*)(const void*, size_t)>(&AG_OpenConstCore)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_DataSource*)>(&AG_CloseCore)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_LoadFileFn)>(&AG_SetLoadFileFunc)),
	reinterpret_cast<const void*>(static_cast<void* (*)(size_t, const char*, int)>(&AG_Malloc)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const char*, int)>(&AG_Free)),
	// objects
	reinterpret_cast<const void*>(static_cast<int (*)(void*)>(&AG_RegisterClass)),
	reinterpret_cast<const void*>(static_cast<bool (*)(const void*, const char*)>(&AG_ClassIsNamed)),
	reinterpret_cast<const void*>(static_cast<bool (*)(const void*, const char*)>(&AG_OfClass)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, void*)>(&AG_ObjectInit)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, void*)>(&AG_ObjectAttach)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const char*)>(&AG_ObjectSetNameS)),
	reinterpret_cast<const void*>(static_cast<void* (*)(void*, const char*, void*)>(&AG_ObjectNew)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_ObjectDetach)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_ObjectDestroy)),
	// events
	reinterpret_cast<const void*>(
		static_cast<ag_event* (*)(void*, const char*, AG_EventFn, const char*, ...)>(&AG_SetEvent)),
	reinterpret_cast<const void*>(
		static_cast<ag_event* (*)(void*, const char*, AG_EventFn, const char*, ...)>(&AG_AddEvent)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, void*, const char*, const char*, ...)>(&AG_PostEvent)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const char*)>(&AG_UnsetEvent)),
	// variables
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, int*)>(&AG_BindInt)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, uint8_t*)>(&AG_BindUint8)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, uint16_t*)>(&AG_BindUint16)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, uint32_t*)>(&AG_BindUint32)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, float*)>(&AG_BindFloat)),
	reinterpret_cast<const void*>(
		static_cast<ag_variable* (*)(void*, const char*, unsigned*, unsigned)>(&AG_BindFlag)),
	reinterpret_cast<const void*>(
		static_cast<ag_variable* (*)(void*, const char*, uint8_t*, uint8_t)>(&AG_BindFlag8)),
	reinterpret_cast<const void*>(
		static_cast<ag_variable* (*)(void*, const char*, uint16_t*, uint16_t)>(&AG_BindFlag16)),
	reinterpret_cast<const void*>(
		static_cast<ag_variable* (*)(void*, const char*, uint32_t*, uint32_t)>(&AG_BindFlag32)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, int)>(&AG_SetInt)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, const char*)>(&AG_GetInt)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, uint32_t)>(&AG_SetUint32)),
	reinterpret_cast<const void*>(static_cast<uint32_t (*)(void*, const char*)>(&AG_GetUint32)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, float)>(&AG_SetFloat)),
	reinterpret_cast<const void*>(static_cast<float (*)(void*, const char*)>(&AG_GetFloat)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*, void*)>(&AG_SetPointer)),
	reinterpret_cast<const void*>(static_cast<void* (*)(void*, const char*)>(&AG_GetPointer)),
	reinterpret_cast<const void*>(static_cast<bool (*)(void*, const char*)>(&AG_Defined)),
	reinterpret_cast<const void*>(static_cast<ag_variable* (*)(void*, const char*)>(&AG_GetVariable)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const char*)>(&AG_Unset)),
	reinterpret_cast<const void*>(
		static_cast<ag_variable* (*)(void*, const char*, AG_IntFn, const char*, ...)>(&AG_SetIntFn)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, int, const char*)>(&AG_RedrawOnChange)),
	// timers
	reinterpret_cast<const void*>(static_cast<void (*)(ag_timer*, const char*, unsigned)>(&AG_InitTimer)),
	reinterpret_cast<const void*>(
		static_cast<int (*)(void*, ag_timer*, uint32_t, AG_TimerFn, const char*, ...)>(&AG_AddTimer)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, ag_timer*)>(&AG_DelTimer)),
	reinterpret_cast<const void*>(static_cast<void (*)(uint32_t)>(&AG_ProcessTimeouts)),
	reinterpret_cast<const void*>(static_cast<bool (*)()>(&AG_TimersRunning)),
	// widgets
	reinterpret_cast<const void*>(static_cast<void (*)(void*, ag_size_req*)>(&AG_WidgetSizeReq)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, ag_size_alloc*)>(&AG_WidgetSizeAlloc)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetDraw)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*)>(&AG_WidgetFocus)),
	reinterpret_cast<const void*>(static_cast<bool (*)(void*)>(&AG_WidgetIsFocused)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetUnfocus)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, int)>(&AG_WidgetSetFocusable)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetEnable)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetDisable)),
	reinterpret_cast<const void*>(static_cast<bool (*)(void*)>(&AG_WidgetDisabled)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetShow)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_WidgetHide)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, AG_Surface*)>(&AG_WidgetMapSurface)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, AG_Surface*)>(&AG_WidgetMapSurfaceNODUP)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, int, AG_Surface*)>(&AG_WidgetReplaceSurface)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, int)>(&AG_WidgetUnmapSurface)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, int, int, int)>(&AG_WidgetBlitSurface)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, AG_Surface*, int, int)>(&AG_WidgetBlit)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const AG_Rect*)>(&AG_PushClipRect)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*)>(&AG_PopClipRect)),
	reinterpret_cast<const void*>(static_cast<int (*)(void*, const char*, const char*)>(&AG_SetStyle)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const ag_font*)>(&AG_SetFont)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const AG_Rect*, int, AG_Color)>(&AG_DrawFrame)),
	reinterpret_cast<const void*>(static_cast<void (*)(void*, const AG_Rect*, int, AG_Color)>(&AG_DrawBox)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_ForgetTextures)),
	// windows
	reinterpret_cast<const void*>(static_cast<ag_window* (*)(unsigned)>(&AG_WindowNew)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*)>(&AG_WindowShow)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*)>(&AG_WindowHide)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*)>(&AG_WindowFocus)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*)>(&AG_WindowUpdate)),
	reinterpret_cast<const void*>(static_cast<int (*)(ag_window*, AG_Rect, int)>(&AG_WindowSetGeometryRect)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_WindowProcessFocusChange)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_WindowProcessShowQueue)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_WindowProcessHideQueue)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_WindowProcessDetachQueue)),
	reinterpret_cast<const void*>(static_cast<bool (*)()>(&AG_WindowQueuesPending)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_driver_sw*, ag_window*, int, int)>(&AG_WM_MouseMotion)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_driver_sw*)>(&AG_WM_BackgroundPopupMenu)),
	// input
	reinterpret_cast<const void*>(static_cast<ag_keyboard* (*)(ag_driver*, const char*)>(&AG_KeyboardNew)),
	reinterpret_cast<const void*>(static_cast<ag_mouse* (*)(ag_driver*, const char*)>(&AG_MouseNew)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_keyboard*, int, int)>(&AG_KeyboardUpdate)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_mouse*, int, int)>(&AG_MouseMotionUpdate)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_mouse*, int, int)>(&AG_MouseButtonUpdate)),
	reinterpret_cast<const void*>(
		static_cast<void (*)(ag_window*, int, int, int, int, unsigned)>(&AG_ProcessMouseMotion)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*, int, int, int)>(&AG_ProcessMouseButtonDown)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*, int, int, int)>(&AG_ProcessMouseButtonUp)),
	reinterpret_cast<const void*>(
		static_cast<void (*)(ag_keyboard*, ag_window*, int, int, uint32_t)>(&AG_ProcessKey)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_window*, int, int)>(&AG_MouseCursorUpdate)),
	reinterpret_cast<const void*>(static_cast<int (*)(int, unsigned)>(&AG_ExecGlobalKeys)),
	reinterpret_cast<const void*>(static_cast<void (*)(int, unsigned, AG_GlobalKeyFn)>(&AG_BindGlobalKey)),
	reinterpret_cast<const void*>(static_cast<const char* (*)(int)>(&AG_LookupKeyName)),
	reinterpret_cast<const void*>(static_cast<int (*)(ag_driver*)>(&AG_InitStockCursors)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_driver*)>(&AG_FreeCursors)),
	reinterpret_cast<const void*>(static_cast<ag_cursor* (*)(ag_driver*, unsigned, unsigned, const uint8_t*,
			const uint8_t*, int, int)>(&AG_CursorNew)),
	// driver
	reinterpret_cast<const void*>(static_cast<ag_driver* (*)(ag_driver_class*)>(&AG_DriverOpen)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_driver*)>(&AG_DriverClose)),
	// surfaces, text, fonts, styles
	reinterpret_cast<const void*>(static_cast<AG_Surface* (*)(int, int)>(&AG_SurfaceStdGL)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_Surface*, const AG_Surface*)>(&AG_SurfaceCopy)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_Surface*)>(&AG_SurfaceFree)),
	reinterpret_cast<const void*>(static_cast<AG_Surface* (*)(const AG_Surface*)>(&AG_SurfaceDup)),
	reinterpret_cast<const void*>(static_cast<AG_Surface* (*)(AG_DataSource*)>(&AG_ReadSurfaceFromBMP)),
	reinterpret_cast<const void*>(static_cast<void (*)(const char*, int*, int*)>(&AG_TextSize)),
	reinterpret_cast<const void*>(static_cast<AG_Surface* (*)(const AG_Char*)>(&AG_TextRenderUCS4)),
	reinterpret_cast<const void*>(static_cast<AG_Char* (*)(const char*)>(&AG_ImportUnicode)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_PushTextState)),
	reinterpret_cast<const void*>(static_cast<void (*)()>(&AG_PopTextState)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_font*)>(&AG_TextFont)),
	reinterpret_cast<const void*>(static_cast<void (*)(AG_Color)>(&AG_TextColor)),
	reinterpret_cast<const void*>(static_cast<ag_font* (*)(const char*, int, unsigned)>(&AG_FindFont)),
	reinterpret_cast<const void*>(static_cast<int (*)(ag_font*)>(&AG_TTFOpenFont)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_font*)>(&AG_InsertFont)),
	reinterpret_cast<const void*>(static_cast<ag_font* (*)(const char*, int, int)>(&AG_FetchFont)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_font*)>(&AG_FontRef)),
	reinterpret_cast<const void*>(
		static_cast<int (*)(ag_style_sheet*, const void*, size_t)>(&AG_LoadStyleSheetFromCore)),
	reinterpret_cast<const void*>(static_cast<int (*)(ag_style_sheet*, const char*)>(&AG_LoadStyleSheet)),
	// stock widgets
	reinterpret_cast<const void*>(static_cast<ag_box* (*)(void*, ag_box_type, unsigned)>(&AG_BoxNew)),
	reinterpret_cast<const void*>(static_cast<ag_box* (*)(void*, unsigned)>(&AG_BoxNewHoriz)),
	reinterpret_cast<const void*>(static_cast<ag_box* (*)(void*, unsigned)>(&AG_BoxNewVert)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetPadding)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetSpacing)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetHorizAlign)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetVertAlign)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetHomogenous)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_box*, int)>(&AG_BoxSetDepth)),
	reinterpret_cast<const void*>(static_cast<ag_separator* (*)(void*)>(&AG_SeparatorNewHoriz)),
	reinterpret_cast<const void*>(static_cast<ag_separator* (*)(void*)>(&AG_SeparatorNewVert)),
	reinterpret_cast<const void*>(static_cast<ag_label* (*)(void*, unsigned, const char*)>(&AG_LabelNewS)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_label*, const char*)>(&AG_LabelTextS)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_label*, ag_text_justify)>(&AG_LabelJustify)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_label*, ag_text_valign)>(&AG_LabelValign)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_checkbox*)>(&AG_CheckboxToggle)),
	reinterpret_cast<const void*>(static_cast<ag_combo* (*)(void*, unsigned)>(&AG_ComboNew)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_combo*, int, int)>(&AG_ComboSizeHintPixels)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_combo*, ag_tlist_item*)>(&AG_ComboSelect)),
	reinterpret_cast<const void*>(
		static_cast<ag_tlist_item* (*)(ag_combo*, const char*)>(&AG_ComboSelectText)),
	reinterpret_cast<const void*>(static_cast<ag_tlist_item* (*)(ag_tlist*, const char*)>(&AG_TlistAddS)),
	reinterpret_cast<const void*>(static_cast<ag_tlist_item* (*)(ag_tlist*, const char*)>(&AG_TlistFindText)),
	// popup menus
	reinterpret_cast<const void*>(static_cast<ag_popup_menu* (*)(void*)>(&AG_PopupNew)),
	reinterpret_cast<const void*>(static_cast<ag_menu_item* (*)(ag_menu_item*, const char*, const void*,
			AG_EventFn, const char*, ...)>(&AG_MenuAction)),
	reinterpret_cast<const void*>(static_cast<ag_menu_item* (*)(ag_menu_item*, const char*, const void*, int,
			unsigned, AG_EventFn, const char*, ...)>(&AG_MenuActionKb)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_popup_menu*, int, int)>(&AG_PopupShowAt)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_popup_menu*)>(&AG_PopupHide)),
	reinterpret_cast<const void*>(static_cast<void (*)(ag_popup_menu*)>(&AG_PopupDestroy)),
};

// Types under both spellings, and the fields callers reach into. The
// globals are lvalues of their types (references into the toolkit's record).
static_assert(Same<AG_Box, ag_box> && Same<AG_Window, ag_window> && Same<AG_Widget, ag_widget>);
// Both spellings must name one type, not two alike. Otherwise a pointer obtained under one name
// could not be passed to a function declared with the other without a cast.
static_assert(Same<AG_Combo, ag_combo> && Same<AG_Checkbox, ag_checkbox> && Same<AG_Label, ag_label>);
static_assert(Same<AG_Font, ag_font> && Same<AG_Driver, ag_driver> && Same<AG_DriverSw, ag_driver_sw>);
// The menu tests use the lower-case names throughout; code written with the capitalised ones has
// to accept the same pointers.
static_assert(Same<AG_MenuItem, ag_menu_item> && Same<AG_PopupMenu, ag_popup_menu> &&
			  Same<AG_MenuView, ag_menu_view>);
static_assert(Same<AG_Cursor, ag_cursor> && Same<AG_DriverEvent, ag_driver_event>);
// The doubled parentheses matter. decltype((x)) gives the type of the expression, which is int&
// for an assignable int whether x is a plain variable or a reference, while decltype(x) would give
// the declared type and tell those two apart. A const setting would yield const int& and fail
// here.
static_assert(Same<decltype((agRenderingContext)), int&> && Same<decltype((agKbdDelay)), int&>);
// These share the int& form of the settings above, so callers can both read and assign them. Their
// starting values are checked at run time at the end.
static_assert(Same<decltype((agKbdRepeat)), int&> && Same<decltype((agMouseSpinDelay)), int&> &&
			  Same<decltype((agMouseSpinIval)), int&>);
// The expected type is a reference to a non-const pointer, so a caller can make the global point
// elsewhere. A pointer that was itself const would give ag_driver_class* const& and fail.
static_assert(Same<decltype((agDriverOps)), ag_driver_class*&> && Same<decltype((agDriverSw)), ag_driver_sw*&>);
// Both must be of the type that AG_WindowFocus takes, so either can be handed to the window
// functions or compared with a window, as the menu tests do with agWindowFocused.
static_assert(Same<decltype((agWindowToFocus)), ag_window*&> && Same<decltype((agWindowFocused)), ag_window*&>);
// agFreetypeInited has to be a real bool, since an int flag would give int& and be rejected.
// agConfig is a pointer to an object, so it goes as it stands to variable functions such as
// AG_GetInt.
static_assert(Same<decltype((agFreetypeInited)), bool&> && Same<decltype((agConfig)), ag_object*&>);
// Unlike the pointers above, this global is the style sheet itself. AG_LoadStyleSheet takes an
// ag_style_sheet*, so callers must pass its address.
static_assert(Same<decltype((agDefaultStyleSheet)), ag_style_sheet&>);
// The stack of modal windows is also an object and not a pointer, so its members are reached with
// a dot and it cannot be null.
static_assert(Same<decltype((agModalWindows)), ag_window_stack&>);
// The slot must be a data member holding a function pointer. If GetTicks were a member function,
// its address would have the type uint32_t (AG_TimeOps::*)() and the check would fail. The
// signature is that of AG_GetTicks in the table, so a plain function can fill it.
static_assert(Same<decltype(&AG_TimeOps::GetTicks), uint32_t (*AG_TimeOps::*)()>);
// Takes the same uint32_t as AG_Delay. A slot with another integer type would not match even
// though calls to it might still compile.
static_assert(Same<decltype(&AG_TimeOps::Delay), void (*AG_TimeOps::*)(uint32_t)>);
// The address of an inherited member has the base class's type, so this and the checks like it
// also require the field to be declared in the named struct itself. The view rectangle is an
// AG_Rect2 with corner coordinates such as x1 and y1, not the AG_Rect that
// AG_WindowSetGeometryRect takes.
static_assert(Same<decltype(&ag_widget::rView), AG_Rect2 ag_widget::*>);
// Has the same type as rView, so one can be assigned to the other or compared with it field by
// field without converting.
static_assert(Same<decltype(&ag_widget::rSens), AG_Rect2 ag_widget::*>);
// The same pointer type as the global agDriverOps, so a drawing call can go through either of
// them.
static_assert(Same<decltype(&ag_widget::drvOps), ag_driver_class* ag_widget::*>);
// A pointer to the first of several entries, indexed with the int that AG_WidgetMapSurface
// returns. The menu tests read a row's pixels this way, through surfaces[index].surface, after
// checking that the index is not negative.
static_assert(Same<decltype(&ag_widget::surfaces), ag_widget_surface* ag_widget::*>);
// Held by value inside the surface entry, so it lives as long as that entry. Its size is fixed at
// four floats further down.
static_assert(Same<decltype(&ag_widget_surface::texcoord), AG_TexCoord ag_widget_surface::*>);
// Corners are whole int pixels, so sums and differences with paddings and row heights need no
// rounding.
static_assert(Same<decltype(&AG_Rect2::x2), int AG_Rect2::*>);
// Null for a window without an owner: the menu tests compare it with a null owner for a top-level
// popup and with the real window for an owned one.
static_assert(Same<decltype(&ag_window::parentWin), ag_window* ag_window::*>);
// A signed int, as is wResizeCtrl, so subtracting it from a smaller size gives a negative number
// and not a huge unsigned one.
static_assert(Same<decltype(&ag_window::wBorderBot), int ag_window::*>);
static_assert(Same<decltype(&ag_window::wResizeCtrl), int ag_window::*>);
static_assert(Same<decltype(&ag_driver_sw::winop), ag_wm_operation ag_driver_sw::*>);
static_assert(Same<decltype(&ag_driver_sw::winSelected), ag_window* ag_driver_sw::*>);
static_assert(Same<decltype(&ag_driver_sw::winLastKeydown), ag_window* ag_driver_sw::*>);
// The mouse and the keyboard belong to the general driver part, not to ag_driver_sw. From a
// software driver they are therefore reached through its drv member, as the run-time test does
// with drv->drv.mouse.
static_assert(Same<decltype(&ag_driver::mouse), ag_mouse* ag_driver::*>);
static_assert(Same<decltype(&ag_driver::kbd), ag_keyboard* ag_driver::*>);
static_assert(Same<decltype(&ag_mouse::btnState), unsigned ag_mouse::*>);
static_assert(Same<decltype(&ag_driver_event::win), ag_window* ag_driver_event::*>);
static_assert(Same<decltype(&AG_DriverBlendState::srcFn), AG_BlendFn AG_DriverBlendState::*>);
// The hot spot is int, the type of the last two parameters of AG_CursorNew, and not unsigned like
// the width and height there.
static_assert(Same<decltype(&ag_cursor::xHot), int ag_cursor::*>);
static_assert(Same<decltype(&ag_glyph::texture), unsigned ag_glyph::*>);
static_assert(Same<decltype(&ag_glyph::advance), int ag_glyph::*>);
// A byte pointer, so offsets into it count bytes. For a 4-byte pixel at x 3, y 2 with a pitch of
// 64, the offset is 2 * 64 + 3 * 4 = 140, which is how the menu tests find a pixel.
static_assert(Same<decltype(&AG_Surface::pixels), uint8_t* AG_Surface::*>);
static_assert(Same<decltype(&AG_PixelFormat::BitsPerPixel), int AG_PixelFormat::*>);
// Menu rows are derived from this: the menu tests expect lineskip + 4, so a font with a lineskip
// of 16 gives rows of 20 pixels.
static_assert(Same<decltype(&ag_font::lineskip), int ag_font::*>);
// An int and not a bool, so that its address can be given to AG_BindInt, which takes an int*.
static_assert(Same<decltype(&ag_checkbox::state), int ag_checkbox::*>);
// The combo, its text box and that box's editable are linked by pointers, so callers go from one
// to the next with arrows. Embedding one of them by value would break that code, and this check
// along with it.
static_assert(Same<decltype(&ag_combo::tbox), ag_textbox* ag_combo::*>);
// This is the type AG_TlistAddS and AG_TlistFindText take first, so a combo's list can be filled
// and searched by passing this field as it is.
static_assert(Same<decltype(&ag_combo::list), ag_tlist* ag_combo::*>);
static_assert(Same<decltype(&ag_textbox::ed), ag_editable* ag_textbox::*>);
// The first argument of AG_MenuAction has this type, so top-level entries are added by passing the
// menu's root as their parent.
static_assert(Same<decltype(&ag_popup_menu::root), ag_menu_item* ag_popup_menu::*>);
// Signed here and unsigned for key_mod below, matching the two key parameters of AG_MenuActionKb
// in that order.
static_assert(Same<decltype(&ag_menu_item::key_equiv), int ag_menu_item::*>);
static_assert(Same<decltype(&ag_menu_item::key_mod), unsigned ag_menu_item::*>);
// This field is separate from a variable named "state" set on the same item. The menu tests show
// that the variable wins: with the field at 1 and the variable at 0, a click does nothing.
static_assert(Same<decltype(&ag_menu_item::state), int ag_menu_item::*>);
// Leads from an item to its popup menu, the type that AG_PopupHide and AG_PopupDestroy take.
static_assert(Same<decltype(&ag_menu_item::pmenu), ag_popup_menu* ag_menu_item::*>);
// May be null: the menu tests expect it to be cleared once the owner's window is destroyed, so it
// must be tested before use whenever the menu might be closed.
static_assert(Same<decltype(&ag_popup_menu::view), ag_menu_view* ag_popup_menu::*>);
// The paddings and the row height are ints to be added to view coordinates. With a top padding of
// 4 and rows of 20, the third row starts 4 + 2 * 20 = 44 pixels below the top of the view.
static_assert(Same<decltype(&ag_menu_view::rPad), int ag_menu_view::*>);
static_assert(Same<decltype(&ag_menu_view::tPad), int ag_menu_view::*>);
static_assert(Same<decltype(&ag_menu_view::itemh), int ag_menu_view::*>);
// The first parameter is void*, not a widget pointer, so an implementation has to be declared that
// way too and cast inside. A function taking ag_widget* would not convert to this slot.
static_assert(Same<decltype(&ag_widget_class::SizeRequest), void (*ag_widget_class::*)(void*, ag_size_req*)>);
static_assert(Same<decltype(&ag_widget_class::Draw), void (*ag_widget_class::*)(void*)>);
// Four bytes mean one for each channel with no padding, as the menu tests assume when they build a
// colour from four pixel bytes. AG_TexCoord likewise has to be exactly four floats, 16 bytes where
// a float takes 4, so that it can be treated as a float array.
static_assert(sizeof(AG_Color) == 4 && sizeof(AG_TexCoord) == 4 * sizeof(float));

// Driver slots: a slot missing here is one the driver cannot fill.
template <class C>
constexpr bool HasEveryDriverSlot =
	requires(C c) {
		// An access to a name that does not exist makes the whole constant false instead of
		// stopping the build here, because C is a template parameter. Only the presence of the
		// names is tested, not their signatures, and a slot added to the class but not listed here
		// goes unnoticed.
		c.Open; c.Close; c.GetDisplaySize; c.BeginEventProcessing; c.PendingEvents; c.GetNextEvent;
		c.ProcessEvent; c.GenericEventLoop; c.EndEventProcessing; c.Terminate; c.BeginRendering;
		c.RenderWindow; c.EndRendering; c.FillRect; c.UpdateRegion; c.UploadTexture; c.UpdateTexture;
		c.DeleteTexture; c.SetRefreshRate; c.PushClipRect; c.PopClipRect; c.PushBlendingMode;
		c.PopBlendingMode; c.CreateCursor; c.FreeCursor; c.SetCursor; c.UnsetCursor; c.GetCursorVisibility;
		c.SetCursorVisibility; c.BlitSurface; c.BlitSurfaceFrom; c.BlitSurfaceRHI; c.BlitSurfaceFromRHI;
		c.BlitSurfaceFlipped; c.BackupSurfaces; c.RestoreSurfaces; c.RenderToSurface; c.PutPixel;
		c.PutPixel32; c.PutPixelRGB; c.BlendPixel; c.DrawLine; c.DrawLineH; c.DrawLineV; c.DrawLineBlended;
		c.DrawArrowUp; c.DrawArrowDown; c.DrawArrowLeft; c.DrawArrowRight; c.DrawBoxRounded;
		c.DrawBoxRoundedTop; c.DrawCircle; c.DrawCircleFilled; c.DrawRectFilled; c.DrawRectBlended;
		c.DrawRectDithered; c.UpdateGlyph; c.DrawGlyph; c.DeleteList;
	};
// The software driver's class is put through the same list, so it must offer these slots directly
// as c.Open and so on, not through a nested member.
static_assert(HasEveryDriverSlot<ag_driver_class> && HasEveryDriverSlot<ag_driver_sw_class>);
// The class is named outright and not a template parameter, so a missing slot is reported as an
// error on the access itself and not as a failed assertion. These two are asked only of the
// software class.
static_assert(requires(ag_driver_sw_class c) { c.OpenVideo; c.OpenVideoContext; });

// Values the callers write as numbers.
static_assert(AG_WIDGET_FOCUSABLE == 0x1 && AG_WIDGET_UNFOCUSED_MOTION == 0x4 &&
			  AG_WIDGET_UNFOCUSED_BUTTONUP == 0x8 && AG_WIDGET_UNFOCUSED_BUTTONDOWN == 0x10 &&
			  AG_WIDGET_VISIBLE == 0x20 && AG_WIDGET_HFILL == 0x40 && AG_WIDGET_VFILL == 0x80 &&
			  AG_WIDGET_UNDERSIZE == 0x4000 && AG_WIDGET_UNFOCUSED_KEYDOWN == 0x10000 &&
			  AG_WIDGET_UNFOCUSED_KEYUP == 0x20000 && AG_WIDGET_TABLE_EMBEDDABLE == 0x80000 &&
			  AG_WIDGET_UPDATE_WINDOW == 0x100000 && AG_WIDGET_USE_TEXT == 0x400000 &&
			  AG_WIDGET_USE_MOUSEOVER == 0x800000);
// These are separate bits to be combined with |: a window that may be resized in neither direction
// carries 0x100 | 0x200 = 0x300.
static_assert(AG_WINDOW_MODAL == 0x1 && AG_WINDOW_DENYFOCUS == 0x20 && AG_WINDOW_NOHRESIZE == 0x100 &&
			  AG_WINDOW_NOVRESIZE == 0x200);
// These are consecutive numbers and not bits. AG_WINOP_RRESIZE is 3, which shares a bit with
// AG_WINOP_LRESIZE at 2, so an operation must be compared with == and not tested with &.
static_assert(AG_WINOP_NONE == 0 && AG_WINOP_LRESIZE == 2 && AG_WINOP_RRESIZE == 3 && AG_WINOP_HRESIZE == 4);
// Event types are also plain numbers to compare or switch on. A button release is 3, the same as
// motion 1 combined with press 2, so a mask would confuse them. The numbering has gaps between the
// values checked here, so a table indexed by type cannot assume that these are all.
static_assert(AG_DRIVER_MOUSE_MOTION == 1 && AG_DRIVER_MOUSE_BUTTON_DOWN == 2 &&
			  AG_DRIVER_MOUSE_BUTTON_UP == 3 && AG_DRIVER_KEY_DOWN == 8 && AG_DRIVER_KEY_UP == 9 &&
			  AG_DRIVER_EXPOSE == 10 && AG_DRIVER_CLOSE == 12);
// The order turns round in the second half: source comes before destination at 2 and 3, but the
// inverted destination at 4 comes before the inverted source at 5. Above 1 the values also differ
// from OpenGL's blend factors, so they need translating before they reach it.
static_assert(AG_ALPHA_ZERO == 0 && AG_ALPHA_ONE == 1 && AG_ALPHA_SRC == 2 && AG_ALPHA_DST == 3 &&
			  AG_ALPHA_ONE_MINUS_DST == 4 && AG_ALPHA_ONE_MINUS_SRC == 5);
// The background popup flag is a bit, which the menu tests OR into the driver's flags.
// AG_WM_SINGLE is 0, so it can only be recognised with ==, as masking with it always gives 0.
static_assert(AG_VECTOR == 1 && AG_WM_SINGLE == 0 && AG_DRIVER_SW_BGPOPUP == 0x2);
// Both directions use the numbers 0 to 2, so a bare 1 means centre in one call and middle in the
// other. AG_LabelJustify and AG_LabelValign take different types, which keeps the two apart when
// the names are used.
static_assert(AG_TEXT_LEFT == 0 && AG_TEXT_CENTER == 1 && AG_TEXT_RIGHT == 2 && AG_TEXT_TOP == 0 &&
			  AG_TEXT_MIDDLE == 1 && AG_TEXT_BOTTOM == 2);
// The first two choose a direction and the rest are flag bits, so filling both ways is 0x02 | 0x04
// = 0x06. AG_BOX_VERT and AG_BOX_HOMOGENOUS are both 1, so swapping the last two arguments of
// AG_BoxNew would give a valid number with another meaning.
static_assert(AG_BOX_HORIZ == 0 && AG_BOX_VERT == 1 && AG_BOX_HOMOGENOUS == 0x01 && AG_BOX_HFILL == 0x02 &&
			  AG_BOX_VFILL == 0x04 && AG_BOX_FRAME == 0x08);
// Flag values belong to one kind of widget: horizontal fill is 1 here, 0x02 for a box and 0x40 for
// a general widget. Passing a flag to the wrong constructor would set some other option.
static_assert(AG_CHECKBOX_HFILL == 1 && AG_CHECKBOX_VFILL == 2 && AG_CHECKBOX_SET == 4);
static_assert(AG_TEXTBOX_STATIC == 0x100 && AG_EDITABLE_NOEDIT == 0x200000);
// Each of these masks covers two bits: 0x3 is 0x1 + 0x2, 0xc0 is 0x40 + 0x80 and 0x300 is 0x100 +
// 0x200. With only one of the pair set, a test with == against the mask fails, while & gives a
// non-zero result.
static_assert(AG_KEYMOD_SHIFT == 0x3 && AG_KEYMOD_CTRL == 0xc0 && AG_KEYMOD_ALT == 0x300);
// Backspace, Return, Escape and Delete have their ASCII codes, but the arrows and keypad lie above
// 255, so a key does not fit in a byte. An array indexed up to and including AG_KEY_LAST needs 369
// entries.
static_assert(AG_KEY_BACKSPACE == 8 && AG_KEY_RETURN == 13 && AG_KEY_ESCAPE == 27 && AG_KEY_DELETE == 127 &&
			  AG_KEY_UP == 273 && AG_KEY_KP_ENTER == 271 && AG_KEY_LAST == 368);
// Keys and buttons agree on 1 for down and 0 for up, so either can be used directly as a
// condition.
static_assert(AG_KEY_PRESSED == 1 && AG_KEY_RELEASED == 0 && AG_BUTTON_PRESSED == 1 && AG_BUTTON_RELEASED == 0);
// The menu tests write the same paddings as numbers: a text 100 pixels wide gives a menu of 8 +
// 100 + 8 = 116. Changing one of them means changing the expected sizes there too.
static_assert(AG_MENU_VIEW_LPAD == 8 && AG_MENU_VIEW_RPAD == 8 && AG_MENU_VIEW_TPAD == 4);

// Adds nothing of its own; the driver drv and the running toolkit that the test needs come from
// RecorderTest.
class agNames : public RecorderTest {};

TEST_F(agNames, StockClassesAndSettingsAreThereOnceTheGUIIsUp) {
	struct {
		// The class records are not all of one struct type, so the table holds them as const void*
		// and the loop casts them to the common part.
		const void* cls;
		const char* pattern;
	} const classes[] = {
		{&agBoxClass, "AG_Widget:AG_Box:*"},
		{&agCheckboxClass, "AG_Widget:AG_Checkbox"},
		{&agLabelClass, "AG_Widget:AG_Label"},
		{&agWindowClass, "AG_Window"},
		{&agComboClass, "AG_Widget:AG_Combo"},
		{&agMenuViewClass, "AG_Widget:AG_MenuView"},
		{&agFontClass, "AG_Font"},
	};
	for (const auto& c : classes) {
		// Reading the record through ag_object_class relies on that part lying at the start of
		// each record. The address exists at compile time, but this flag is set only when the
		// class is registered.
		EXPECT_TRUE(static_cast<const ag_object_class*>(c.cls)->pvt.registered) << c.pattern;
		// The box pattern ends in a wildcard, yet it is matched against AG_Box itself, so the
		// asterisk must also accept an empty remainder. The other patterns name their class in
		// full.
		EXPECT_TRUE(AG_ClassIsNamed(c.cls, c.pattern)) << c.pattern;
	}
	// Exact starting values, so a changed default shows up here and not as a different feel in the
	// interface. An earlier assignment to these globals would make the checks fail.
	EXPECT_EQ(agKbdDelay, 250);
	EXPECT_EQ(agKbdRepeat, 35);
	EXPECT_EQ(agMouseSpinDelay, 250);
	EXPECT_EQ(agMouseSpinIval, 50);
	// Compares the characters; comparing the two pointers would fail even for equal text. The face
	// and size are variables on the agConfig object, read by name.
	EXPECT_STREQ(AG_GetStringP(agConfig, "font.face"), "fonts/Vera.ttf");
	EXPECT_EQ(AG_GetInt(agConfig, "font.size"), 14);
	// Input functions such as AG_KeyboardUpdate and AG_MouseMotionUpdate take these objects, so
	// both must exist as soon as the driver is open.
	EXPECT_NE(drv->drv.kbd, nullptr);
	EXPECT_NE(drv->drv.mouse, nullptr);
	// The driver object keeps its class as a general pointer, hence the cast. Equal addresses show
	// that the toolkit's global driver operations are those of the driver this fixture opened, and
	// not a copy of them.
	EXPECT_EQ(agDriverOps, static_cast<ag_driver_class*>(drv->drv.obj.cls));
}

}
