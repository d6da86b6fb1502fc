#include "core/zoxObject.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

#include <vector>

// Constant-initialised: valid before any constructor of any file runs, so the
// first registration can link the root's record ahead of its own.
constinit zoxRTTI zoxObject::info{
	zoxRTTI::rootRecord_t{}, "zoxObject", static_cast<zoxRTTI::factory_t>(&zoxObject::Create)};
constinit int32_t zoxObject::roverID = 0;
constinit zoxRTTI* zoxObject::root = nullptr;
constinit bool zoxObject::bInitialized = false;

namespace {

// The command outlives Shutdown; a later Init must not add it twice.
bool s_bCommandAdded = false;

}

zoxRTTI* zoxObject::Get(const char* name) {
	return zoxRTTI::Find(name);
}

zoxObject* zoxObject::Create(const char* name) {
	const zoxRTTI* record = zoxRTTI::Find(name);
	if (record == nullptr || record->Factory() == nullptr) {
		return nullptr;
	}
	return record->Factory()();
}

zoxObject* zoxObject::Create() {
	return nullptr;
}

zoxRTTI* zoxObject::First() {
	zoxRTTI::LinkRoot();
	return root;
}

void zoxObject::Init() {
	for (zoxRTTI* record = First(); record != nullptr; record = record->m_pNextRegistered) {
		record->Init();
	}
	bInitialized = true;
	if (!s_bCommandAdded && zox::cCommands != nullptr) {
		s_bCommandAdded = zox::cCommands->Add("listRuntimeClasses", &zoxObject::ListClasses);
	}
	zoxPlatform::Print("Runtime Object Initialized\n");
}

void zoxObject::Shutdown() {
	for (zoxRTTI* record = First(); record != nullptr; record = record->m_pNextRegistered) {
		record->Destroy();
	}
	bInitialized = false;
}

void zoxObject::ListClasses() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (app == nullptr) {
		return;
	}
	app->CPrintf(zoxColor::green, "-------------- Runtime Classes ---------------\n");
	for (const zoxRTTI* record = First(); record != nullptr; record = record->NextRegistered()) {
		const zoxRTTI* parent = record->Parent();
		app->Printf("%s %s %i\n", record->ClassName(), parent ? parent->ClassName() : "(no parent)",
			record->TypeId());
	}
	app->CPrintf(zoxColor::green, "----------------------------------------------\n\n");
}

void* zoxObject::operator new(size_t size) {
	return zoxTaggedMemory::Calloc(size, hb_object, __FILE__, __LINE__);
}

void* zoxObject::operator new(size_t size, const char* file, int line) {
	return zoxTaggedMemory::Calloc(size, hb_object, file, line);
}

void zoxObject::operator delete(void* memory) {
	if (memory) {
		zoxTaggedMemory::Free(memory, __FILE__, __LINE__);
	}
}

void zoxObject::operator delete(void* memory, const char* file, int line) {
	if (memory) {
		zoxTaggedMemory::Free(memory, file, line);
	}
}

bool zoxObject::InstanceOf(const zoxRTTI* other) const {
	return GetInfo()->DerivesFrom(other);
}

bool zoxObject::InstanceOf(const zoxStr& name) const {
	return GetInfo()->InstanceOf(name.c_str());
}

const char* zoxObject::ClassName() const {
	return GetInfo()->ClassName();
}

zoxStr zoxObject::ClassNameAsString() const {
	return zoxStr(ClassName());
}

const char* zoxObject::SuperName() const {
	const zoxRTTI* parent = GetInfo()->Parent();
	return parent ? parent->ClassName() : nullptr;
}

zoxStr zoxObject::SuperNameAsString() const {
	const char* name = SuperName();
	return name ? zoxStr(name) : zoxStr();
}

namespace {

// Most objects' forms fit: the form is built without regrowing.
constexpr int64_t FORM_ROOM = 512;

// state: a fresh archive, or the last form built (its room is used again).
void BuildObjectForm(zoxArchive& state, zoxObject& object) {
	if (state.m_bAllocated) {
		state.Clear();
	} else {
		state.Init();
		state.Reserve(FORM_ROOM);
	}
	state.AddString(object.ClassName());
	const int32_t typeId = object.GetInfo()->TypeId();
	state.AddValue(typeId);
	object.Serialize(state);
}

}

zoxArchive& operator<<=(zoxArchive& archive, zoxObject* object) {
	if (object == nullptr) {
		return archive;
	}
	zoxArchive state;
	BuildObjectForm(state, *object);
	archive.AddChunk(state.m_pData, state.GetTotalSize());
	return archive;
}

void AddObjectForms(zoxArchive& archive, zoxObject* const* objects, size_t count) {
	// Kept from save to save, room and all: a save of the same game fills
	// memory already there, not fresh pages, and each form is built in the
	// room of the one before.
	struct forms_s {
		std::vector<unsigned char> bytes;
		std::vector<size_t> starts;
		std::vector<int> sizes;
		std::vector<const unsigned char*> chunks;
	};
	thread_local forms_s forms;
	forms.bytes.clear();
	forms.starts.clear();
	forms.sizes.clear();
	forms.starts.reserve(count);
	forms.sizes.reserve(count);
	zoxArchive state;
	for (size_t i = 0; i < count; ++i) {
		if (objects[i] == nullptr) {
			continue;
		}
		BuildObjectForm(state, *objects[i]);
		const int size = state.GetTotalSize();
		forms.starts.push_back(forms.bytes.size());
		forms.sizes.push_back(size);
		forms.bytes.insert(forms.bytes.end(), state.m_pData, state.m_pData + size);
	}
	forms.chunks.resize(forms.starts.size());
	for (size_t i = 0; i < forms.starts.size(); ++i) {
		forms.chunks[i] = forms.bytes.data() + forms.starts[i];
	}
	archive.AddChunks(forms.chunks.data(), forms.sizes.data(), static_cast<int32_t>(forms.chunks.size()));
}

bool operator>>=(zoxObject*& object, zoxArchive& archive) {
	object = nullptr;
	int size = 0;
	const unsigned char* chunk = archive.NextChunk(&size);
	if (chunk == nullptr) {
		return false;
	}
	// The object reads from its own copy, so it may keep reading after the
	// outer blob is gone.
	zoxArchive state;
	if (zoxArchive::OpenCopy(chunk, static_cast<size_t>(size), state) != ARCHIVE_OK) {
		return false;
	}
	const char* name = state.NextString();
	int32_t typeId = 0;
	// The stored type id is stepped over: ids depend on registration order.
	if (name == nullptr || !state.NextValue(typeId)) {
		return false;
	}
	zoxObject* created = zoxObject::Create(name);
	if (created == nullptr) {
		return false;
	}
	object = created;
	created->Deserialize(state);
	return true;
}

bool ReadObjectOfRecord(zoxObject*& object, const zoxArchive& opened, const zoxRTTI& record) {
	object = nullptr;
	if (opened.m_pData == nullptr) {
		return false;
	}
	// The chunk was checked when it was opened and outlives this read, so the
	// object reads it in place from its start: no copy per object.
	zoxArchive state(opened.m_pData);
	// The reader took the record from the name chunk: it is stepped over, not
	// searched for its zero byte again.
	const unsigned char* name = state.NextChunk(nullptr);
	int32_t typeId = 0;
	if (name == nullptr || !state.NextValue(typeId)) {
		return false;
	}
	object = MakeObjectOfRecord(record, nullptr, state);
	return object != nullptr;
}

zoxObject* MakeObjectOfRecord(const zoxRTTI& record, void* memory, zoxArchive& state) {
	zoxObject* created = nullptr;
	if (memory != nullptr) {
		created = record.Placer() ? record.Placer()(memory) : nullptr;
	} else if (record.Factory() != nullptr) {
		created = record.Factory()();
	}
	if (created != nullptr) {
		created->Deserialize(state);
	}
	return created;
}
