#pragma once
/*
  zoxSaveManager: save games. The whole single-player game goes to one
  chunked archive per slot: slots 0 to 15 and the quick-save slot (any
  negative number where an operation takes one), kept as
  "saves/save_%02d.sav" and "saves/quicksave.sav" in the user folder, or under
  the bare file name in the user's cloud storage when the sign-in service
  offers it. The service is reached through zoxGame::cSaveManager; its one
  implementation is zoxSaveManagerLocal (zoxSaveManagerLocal.h).

  Two tools every saved class relies on live here as well:
  - The save version: readers of fields added later test it
    (zoxSaveManagerLocal::GetSaveVersion) before reading them. Writers always
    see the newest version, so they always write the newest layout.
  - The reference fix-up lists, one per referenced type: a reference read
    from a save is queued as {address of the reference, saved object id};
    once every object exists, RestoreRefCountPointers of each registered list
    points every queued reference at the object the loader's table holds for
    its id, when that object is of the list's type. A list registers itself
    the first time a reader asks for it and stays registered, so every later
    load restores it. Unresolvable references warn and stay as they were.

  Named events (Delegate()): "OnSave" and "OnLoad", each with a pointer to the
  whole save archive; the level's hook appends and reads the last chunk.

  Threads: game thread, or menu handlers and console commands while the game
  thread is idle. Nothing is locked.
*/
#include "framework/zoxArray.h"
#include "framework/zoxEvent.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxSavedObjectTable.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class zoxArchive;
class zoxDelegate;

// What a fix-up list of T finds in a loaded object, the name its warning
// gives, and the pointer the queued references are. By default T is a game
// object class; an interface that game object classes implement
// specialises this where its references are read.
template <typename T>
struct zoxSavedClassOf {
	using reference_t = zoxRefCountPtr<T>;
	// The object as a T, or null when it is not one.
	static T* Find(zoxGameObject* object) {
		// The table holds game objects only: a list of them needs no class test.
		if constexpr (std::is_same_v<T, zoxGameObject>) {
			return object;
		} else {
			return object->InstanceOf(&T::info) ? static_cast<T*>(object) : nullptr;
		}
	}
	static const char* Name() { return T::info.ClassName(); }
};

// The save manager's events on zoxSaveManager::Delegate(): the whole save archive.
namespace zoxSaveEvents {
inline constexpr zoxEvent<zoxArchive*> OnSave{"OnSave"};
inline constexpr zoxEvent<zoxArchive*> OnLoad{"OnLoad"};
}

class zoxSaveManager {
public:
	static constexpr int32_t SLOT_COUNT = 16;
	static constexpr int32_t QUICKSAVE_SLOT = -1;

	// The slot as the player counts the menu's rows, for messages: "slot 1"
	// to "slot 16"; "the quick-save slot" for a negative one.
	static zoxStr SlotName(int32_t slot) {
		return slot < 0 ? zoxStr("the quick-save slot") : zoxStr::Format("slot %i", slot + 1);
	}

	// Saved object id -> the object read back under it.
	using objectTable_t = zoxSavedObjectTable;

	// One queued reference.
	struct objectRefInfo_s {
		void* reference;
		uint32_t id;
	};

	// The fix-up list of one referenced type.
	class zoxRefCountLookupBase {
	public:
		zoxRefCountLookupBase() = default;
		virtual ~zoxRefCountLookupBase() = default;
		zoxRefCountLookupBase(const zoxRefCountLookupBase&) = delete;
		zoxRefCountLookupBase& operator=(const zoxRefCountLookupBase&) = delete;

		// Resolves and discards every queued reference; answers how many
		// could not be resolved.
		virtual int32_t RestoreRefCountPointers(objectTable_t& table) = 0;
		// Joins the registered lists once.
		void DoRegistration();

		void Add(void* reference, uint32_t id) { m_entries.push_back(objectRefInfo_s{reference, id}); }
		uint32_t Count() const { return static_cast<uint32_t>(m_entries.size()); }
		// Drops the references queued after the first count, unwritten.
		void DropAfter(uint32_t count) {
			if (count < m_entries.size()) {
				m_entries.resize(count);
			}
		}

	protected:
		// Grows geometrically and keeps its room from load to load: a save of
		// many references fills it without copying it over and over.
		std::vector<objectRefInfo_s> m_entries;
		bool m_bRegistered = false;
	};

	template <typename T>
	class zoxRefCountLookup final : public zoxRefCountLookupBase {
	public:
		int32_t RestoreRefCountPointers(objectTable_t& table) override;
	};

	// The one list of references to T, made and registered on first use.
	template <typename T>
	static zoxRefCountLookupBase& GetObjectRefLookup() {
		static zoxRefCountLookup<T>* list = [] {
			auto* made = new zoxRefCountLookup<T>();
			made->DoRegistration();
			return made;
		}();
		return *list;
	}

	static zoxDelegate& Delegate();

	// The loader's table of the one save manager.
	static zoxGameObject* FindObject(int32_t id);
	static void AddObject(int32_t id, zoxGameObject* object);
	// Room for count objects, the number a save holds, before they are read.
	static void ReserveObjects(int32_t count);
	static void ClearObjects();
	// Runs every registered list over the table, in registration order;
	// answers the number of references left unresolved.
	static int32_t ResolveReferences();
	// Drops every queued reference unwritten: a refused load's objects go,
	// and the references into them must not be written through.
	static void DiscardReferences();

	// How long every list was at one moment of a load. A reader that fails
	// and frees what it was reading drops the references queued into it
	// since (they would be written through into freed memory).
	struct referenceMark_s {
		zoxArray<uint32_t> counts;
	};
	static void MarkReferences(referenceMark_s& mark);
	static void DropReferencesSince(const referenceMark_s& mark);

	// Virtual slots in this order.
	// Creates "saves" in the user folder; warns when it cannot.
	virtual void InitSaveFolder() = 0;
	// 1 present, 0 absent, -1 above slot 15 or the folder cannot be opened.
	virtual int32_t SaveSlotExists(int32_t slot) = 0;
	// Slots 0 to 15 only, and only while saving is allowed.
	virtual bool Save(int32_t slot) = 0;
	virtual bool QuickSave() = 0;
	// Reads the slot into the running game; negative: the quick save. False
	// when the save could not be read or was refused: none of it is kept.
	virtual bool Load(int32_t slot) = 0;
	virtual void QuickLoad() = 0;
	virtual void RequestLoad(int32_t slot) = 0;
	// -1 valid; 0 bad slot; 1 empty or unreadable; 3 not a save; 4 format
	// not readable; 5 slightly older version; 6 incompatible version; 7 made
	// with other data archives.
	virtual int32_t ValidateSaveFile(int32_t slot) = 0;
	virtual bool RemoveSaveFile(int32_t slot) = 0;
	// "Empty Slot", or the date of the save ("Quicksave - " in front for the
	// quick save), its line feed included.
	virtual zoxStr GetSaveName(int32_t slot) = 0;
	virtual zoxStr GetSavePath() = 0;
	// ValidateSaveFile's code and GetSaveName's text from one read of the
	// slot's file, for the menus listing every slot.
	virtual int32_t DescribeSaveFile(int32_t slot, zoxStr& name) = 0;

protected:
	~zoxSaveManager() = default;

	static zoxArray<zoxRefCountLookupBase*>& RegisteredLookups();
	static objectTable_t& ObjectTable();
	// The two warnings of an unresolvable reference.
	static void WarnWrongClass(uint32_t id, const char* expected, const char* found);
	static void WarnMissing(uint32_t id);
};

template <typename T>
int32_t zoxSaveManager::zoxRefCountLookup<T>::RestoreRefCountPointers(objectTable_t& table) {
	int32_t unresolved = 0;
	for (const objectRefInfo_s& entry : m_entries) {
		zoxGameObject** found = table.Find(entry.id);
		zoxGameObject* object = found ? *found : nullptr;
		if (object == nullptr) {
			WarnMissing(entry.id);
			++unresolved;
			continue;
		}
		T* loaded = zoxSavedClassOf<T>::Find(object);
		if (loaded == nullptr) {
			WarnWrongClass(entry.id, zoxSavedClassOf<T>::Name(), object->GetInfo()->ClassName());
			++unresolved;
			continue;
		}
		auto* slot = static_cast<typename zoxSavedClassOf<T>::reference_t*>(entry.reference);
		if (slot->Get() != loaded) {
			// The table holds the load's own objects, no other thread's yet:
			// the count grows with a plain add. The reference replaced may be
			// anyone's and goes as ever.
			object->AddRefOfLoad();
			slot->Adopt(loaded);
		}
	}
	m_entries.clear();
	return unresolved;
}

namespace zoxGame {
// The save manager; installed before main.
extern zoxSaveManager* cSaveManager;
}
