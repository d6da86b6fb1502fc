#pragma once
/*
  zoxSaveManager: save games. What the game framework relies on so far:
  - InitSaveFolder: makes sure the save folder exists (game start-up).
  - The loader's object table: saved object id -> the object read back under
    it, filled by each object's Deserialize.
  - Reference fix-up lists, one per referenced type: a reference read from a
    save is queued as {address of the reference, saved id}, and
    ResolveReferences points every queued reference at the object the table
    holds for its id when that object is of the list's type; unresolved ones
    are reported and stay empty. Every list is emptied afterwards.

  - Delegate(): the save's named events: "OnSave" and "OnLoad", each with the
    save archive (void*, a zoxArchive) whose next chunk the listener writes
    or reads.

  The least form (zoxSaveManagerLeast.cpp) has no slots, files or versions
  yet; the table, the fix-up lists and the events are whole.

  Threads: game thread (the loader runs there).
*/
#include "core/zoxObject.h"
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "game/zoxGameObject.h"

#include <cstdint>

class zoxDelegate;

class zoxSaveManager {
public:
	// One queued reference.
	struct refInfo_s {
		void* reference;
		int32_t id;
	};

	// A fix-up list of one referenced type.
	class zoxRefLookupBase {
	public:
		zoxRefLookupBase();
		virtual ~zoxRefLookupBase() = default;
		zoxRefLookupBase(const zoxRefLookupBase&) = delete;
		zoxRefLookupBase& operator=(const zoxRefLookupBase&) = delete;

		void Add(void* reference, int32_t id) { m_entries.Add(refInfo_s{reference, id}); }
		uint32_t Count() const { return m_entries.Length(); }
		// Points every queued reference at its object; answers how many stayed empty.
		int32_t Resolve();

	protected:
		// Sets the reference when the object is of the list's type.
		virtual bool Assign(void* reference, zoxGameObject* object) = 0;
		virtual const char* TypeName() const = 0;

	private:
		zoxArray<refInfo_s> m_entries;
		zoxRefLookupBase* m_pNext;
		friend class zoxSaveManager;
	};

	template <typename T>
	class zoxRefCountLookup final : public zoxRefLookupBase {
	protected:
		bool Assign(void* reference, zoxGameObject* object) override;
		const char* TypeName() const override { return T::info.ClassName(); }
	};

	static void InitSaveFolder();
	// Made on first use: listeners register from static constructors.
	static zoxDelegate& Delegate();

	// The object read back under a saved id; null when none.
	static zoxGameObject* FindObject(int32_t id);
	static void AddObject(int32_t id, zoxGameObject* object);
	static void ClearObjects();
	// The fix-up list of references to T, made and registered on first use.
	template <typename T>
	static zoxRefLookupBase& GetObjectRefLookup() {
		static zoxRefCountLookup<T>* list = new zoxRefCountLookup<T>();
		return *list;
	}
	// Runs every fix-up list; answers the number of references left empty.
	static int32_t ResolveReferences();

private:
	static zoxRefLookupBase* s_pFirstLookup;
};

template <typename T>
bool zoxSaveManager::zoxRefCountLookup<T>::Assign(void* reference, zoxGameObject* object) {
	if (!object->InstanceOf(&T::info)) {
		return false;
	}
	*static_cast<zoxRefCountPtr<T>*>(reference) = static_cast<T*>(object);
	return true;
}
