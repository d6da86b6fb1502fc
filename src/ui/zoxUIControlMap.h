#pragma once
/*
  zoxUIControlMap: a menu's controls by name. Each entry keeps the toolkit
  object (not owned) and a type tag (owned) whose dynamic type tells the
  control's kind: UIRTTI<ag_zox_label>, UIRTTI<ag_combo> and so on. The
  first registration of a name stays; a later one's tag is destroyed,
  although its object still takes the name. Names compare case-sensitively.
  Threads: the menus' thread of the moment (see zoxUI.h).
*/
#include "framework/zoxStr.h"

#include <memory>
#include <unordered_map>

class zoxUIControlMap {
public:
	class UIRTTIBase {
	public:
		virtual ~UIRTTIBase() = default;
		virtual UIRTTIBase* clone() const = 0;
	};
	template <typename Widget>
	class UIRTTI : public UIRTTIBase {
	public:
		UIRTTIBase* clone() const override { return new UIRTTI<Widget>(); }
	};

	zoxUIControlMap();
	~zoxUIControlMap();
	zoxUIControlMap(const zoxUIControlMap&) = delete;
	zoxUIControlMap& operator=(const zoxUIControlMap&) = delete;

	// Renames the object to `name`; takes ownership of `tag`.
	void AddObject(void* object, const char* name, UIRTTIBase* tag);
	// Null (and `tag` untouched) when the name is not registered.
	void* ObjectForName(const char* name, UIRTTIBase** tag) const;
	void Clear();
	size_t Count() const { return m_pTable->size(); }

private:
	struct nameHash_s {
		size_t operator()(const zoxStr& name) const { return zoxStr::Hash(name.c_str()); }
	};
	struct entry_s {
		void* object;
		std::unique_ptr<UIRTTIBase> tag;
	};
	using table_t = std::unordered_map<zoxStr, entry_s, nameHash_s>;
	std::unique_ptr<table_t> m_pTable;
};
