#pragma once
/*
  zoxDelegate: a registry of member-function callbacks grouped under event
  names. A service owns one and raises named events on it ("OnTick",
  "OnDraw" ...); any object hooks an event by registering one of its member
  functions under the name and unhooks it by naming the event and itself.
  Services and game modules meet this way without knowing each other.

  Rules:
  - Callbacks of one event form a chain in registration order. The event's
    entry holds the first and knows the last, so that registering appends
    without a walk. Each callback knows the one before it, and an index
    (built at the first unregistration) finds an object's callbacks in a
    chain, oldest first: unregistering takes the same time however long the
    chain, as an event with a callback per enemy needs.
  - Events are declared once, as constants naming the event and its argument
    types (zoxEvent<int32_t>{"OnX"}), beside the registry that raises them.
    Register, Exec and UnregisterDelegate take the constant, so a misspelt
    event or a callback or call with other argument types does not compile.
    Arguments always travel by reference (references and const stripped), so
    a callback may change them for the callbacks after it and for the caller.
  - The registry stays keyed by the event's name: registrations made at run
    time (scripts, data) name it with RegisterByName. A callback whose
    argument types differ from the event's is never called, and the first
    such registration of each event warns, naming it (also when the event's
    constant is first used after the registration).
  - UnregisterDelegate removes ONE callback of the object per call; an object
    registered twice needs two calls. A callback holds a plain pointer to its
    object, so the object must unregister before it dies
    (zoxSelfRegisteringDelegate does this from its destructor).
  - The map owns the text of its event names; nothing outside may be freed
    from under a key.
  - A callback may unregister itself, or others, while Exec runs: Exec holds
    the callback it is calling and walks on from it; a callback unregistered
    before its turn is never called.

  Threads: not synchronised; one thread at a time per registry (the game's is
  raised on the main thread and on the game thread, never at once).
*/
#include "framework/zoxEvent.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

class zoxDelegateCallbackBase;
using zoxDelegatePtr = zoxSharedPtr<zoxDelegateCallbackBase>;

class zoxDelegateCallbackBase {
public:
	explicit zoxDelegateCallbackBase(const char* name) : m_name(name) {}
	zoxDelegateCallbackBase(const zoxDelegateCallbackBase&) = delete;
	zoxDelegateCallbackBase& operator=(const zoxDelegateCallbackBase&) = delete;

	virtual ~zoxDelegateCallbackBase();
	// The object the callback calls into.
	virtual const void* GetObject() const = 0;

	const zoxStr& GetName() const { return m_name; }
	const zoxDelegatePtr& GetNext() const { return m_pNext; }
	bool IsUnlinked() const { return m_bUnlinked; }

private:
	friend class zoxDelegate;

	zoxStr m_name;
	zoxDelegatePtr m_pNext;
	// Only while linked: the one before (which owns this one through its next
	// link; null for the first) and the same object's next callback in the chain.
	zoxDelegateCallbackBase* m_pPrevious = nullptr;
	zoxDelegateCallbackBase* m_pNextOfObject = nullptr;
	// Set when the callback leaves its chain. Its next link stays, so that an
	// Exec standing on it can walk on; it is never called again.
	bool m_bUnlinked = false;
};

template <typename... Args>
class zoxDelegateCallableWith {
public:
	virtual void operator()(Args&... args) = 0;

protected:
	~zoxDelegateCallableWith() = default;
};

template <typename T, typename... Params>
class zoxDelegateCallback final : public zoxDelegateCallbackBase,
								  public zoxDelegateCallableWith<std::remove_cvref_t<Params>...> {
	static_assert(((!std::is_rvalue_reference_v<Params>) && ...), "callbacks take their arguments by value or by reference");

public:
	using function_t = void (T::*)(Params...);

	zoxDelegateCallback(const char* name, T* object, function_t function)
		: zoxDelegateCallbackBase(name), m_pObject(object), m_pFunction(function) {}

	const void* GetObject() const override { return m_pObject; }

	void operator()(std::remove_cvref_t<Params>&... args) override { (m_pObject->*m_pFunction)(args...); }

private:
	T* m_pObject;
	function_t m_pFunction;
};

class zoxDelegate {
public:
	zoxDelegate() = default;
	zoxDelegate(const zoxDelegate&) = delete;
	zoxDelegate& operator=(const zoxDelegate&) = delete;

	// Appends a callback of object to the event's chain. The same object may
	// register an event several times; each is a separate callback.
	template <typename T, typename... Params, typename... Args>
	void Register(const zoxEvent<Args...>& event, T* object, void (T::*function)(Params...)) {
		static_assert(std::is_same_v<zoxDelegateCallableWith<std::remove_cvref_t<Params>...>,
						  typename zoxEvent<Args...>::callable_t>,
			"the callback's parameters are not the event's argument types");
		chain_s& chain = Declare(event.Name(), typeid(typename zoxEvent<Args...>::callable_t));
		Link(chain, object, zoxDelegatePtr(new zoxDelegateCallback<T, Params...>(event.Name(), object, function)));
	}

	// A registration whose event is named at run time (scripts, data): the
	// callback is called when its argument types are the event's; when they
	// differ, the first such registration of the event warns.
	template <typename T, typename... Params>
	void RegisterByName(const char* name, T* object, void (T::*function)(Params...)) {
		chain_s& chain = CheckRegistration(name, typeid(zoxDelegateCallableWith<std::remove_cvref_t<Params>...>));
		Link(chain, object, zoxDelegatePtr(new zoxDelegateCallback<T, Params...>(name, object, function)));
	}

	// Raises the event: runs, in registration order, every callback registered
	// under its name with its argument types.
	template <typename... Args, typename... Given>
	void Exec(const zoxEvent<Args...>& event, Given&&... args) const {
		static_assert(sizeof...(Args) == sizeof...(Given) &&
				((std::is_same_v<std::remove_reference_t<Given>, Args>) && ...),
			"the arguments are not the event's types (callbacks may change them: pass modifiable values)");
		using callable_t = typename zoxEvent<Args...>::callable_t;
		// From here on only callbacks are touched, never the map: a callback
		// may unregister anything, even destroy the registry.
		zoxDelegatePtr current = Declare(event.Name(), typeid(callable_t)).first;
		while (current.IsValid()) {
			if (!current->IsUnlinked()) {
				if (callable_t* callable = dynamic_cast<callable_t*>(current.Get())) {
					(*callable)(args...);
				}
			}
			// The reference to the next is taken before the one to current goes.
			current = current->GetNext();
		}
	}

	// Removes one callback of object from the event; an unknown name or object
	// changes nothing.
	template <typename... Args>
	void UnregisterDelegate(const zoxEvent<Args...>& event, const void* object) {
		UnregisterDelegate(event.Name(), object);
	}
	void UnregisterDelegate(const char* name, const void* object);

	// The event's first callback, or an empty pointer.
	zoxDelegatePtr First(const char* name) const;

private:
	// An event: its callbacks and what the registry knows of its argument
	// types, from its constant (declared), else from the first registration
	// by name. The entry stays when the chain empties, so its address stays
	// fixed for the index as long as the registry lives.
	struct chain_s {
		zoxDelegatePtr first;
		zoxDelegateCallbackBase* last = nullptr;
		const std::type_info* type = nullptr;
		bool declared = false;
		bool warned = false;
	};
	// One object's callbacks in one chain, linked through m_pNextOfObject. A
	// slot of an open-addressed table (linear probing, at most half full);
	// empty while chain is null.
	struct indexSlot_s {
		const chain_s* chain = nullptr;
		const void* object = nullptr;
		zoxDelegateCallbackBase* oldest = nullptr;
		zoxDelegateCallbackBase* newest = nullptr;
	};

	// The event's entry, made when missing.
	chain_s& Entry(const char* name) const;
	void Link(chain_s& chain, const void* object, const zoxDelegatePtr& callback);
	chain_s& Declare(const char* name, const std::type_info& type) const;
	chain_s& CheckRegistration(const char* name, const std::type_info& type);
	void WarnOnce(const char* name, chain_s& chain) const;

	uint32_t HomeOf(const chain_s* chain, const void* object) const;
	indexSlot_s* FindSlot(const chain_s* chain, const void* object) const;
	void Index(const chain_s* chain, const void* object, zoxDelegateCallbackBase* callback);
	void ClearSlot(indexSlot_s* slot);
	void BuildIndex();

	// Filled by the const Exec too: noting an event's types changes no callback.
	mutable zoxTMap<chain_s, zoxStr, const char*> m_map;
	// Empty (size 0) until the first unregistration: a registry that only
	// ever grows (a brain's modes) never pays for it.
	std::unique_ptr<indexSlot_s[]> m_pIndex;
	uint32_t m_dwIndexSize = 0;
	uint32_t m_dwIndexUsed = 0;
};

// Registers a member function for as long as this object lives.
template <typename T, typename... Params>
class zoxSelfRegisteringDelegate {
public:
	template <typename... Args>
	zoxSelfRegisteringDelegate(zoxDelegate* registry, const zoxEvent<Args...>& event, T* object,
		void (T::*function)(Params...))
		: m_pRegistry(registry), m_name(event.Name()), m_pObject(object) {
		m_pRegistry->Register(event, m_pObject, function);
	}
	~zoxSelfRegisteringDelegate() { m_pRegistry->UnregisterDelegate(m_name.c_str(), m_pObject); }

	zoxSelfRegisteringDelegate(const zoxSelfRegisteringDelegate&) = delete;
	zoxSelfRegisteringDelegate& operator=(const zoxSelfRegisteringDelegate&) = delete;

private:
	zoxDelegate* m_pRegistry;
	zoxStr m_name;
	T* m_pObject;
};
