#pragma once
/*
  zoxInterpolant: one live value of a game object (a float, zoxVec3, zoxQuat,
  zoxAngle or zoxMatrix) as drawing should show it between two game ticks.

  The game ticks at a fixed rate while frames are drawn at the display's
  rate. An interpolant remembers the live value from before the current tick
  (SaveValue, at the start of every tick) and, at drawing time, blends that
  previous value towards the live one by how far the displayed moment lies
  between two ticks (Interpolate). Drawing code reads GetValue, the display
  value, instead of the live value.

  Blends by type: float and zoxVec3 linearly per component; zoxQuat by
  zoxQuat::Slerp (the short way round); zoxAngle by zoxAngle::Interpolate (the
  short way across ±π), normalised; zoxMatrix by zoxMatrix::Interpolate from
  the previous towards the live matrix.

  Registration: Register points the interpolant at the live field, starts
  previous and display value equal to it (so a value registered during a
  tick never blends from a stale one) and appends it to the interpolation
  service's list; Unregister, before the owner's storage goes away, takes it
  out again. An interpolant constructed over its live value registers itself
  the same way, and every interpolant unlinks itself when destroyed, so an
  owner that holds them as members links and unlinks them with its own life.

  Threads: registration, SaveValue and Reset on the game thread; Interpolate
  on a job thread, each job touching only its own interpolant, while the game
  thread waits for the list.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxNonCopyable.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

class zoxInterpolantManagerLocal;

class zoxInterpolantBase : private zoxNonCopyable {
public:
	virtual void Interpolate(float fraction) = 0;
	virtual void SaveValue() = 0;
	virtual void Reset() = 0;

	// Takes the interpolant out of the service's list; nothing when it is in none.
	void Unregister() { m_link.Remove(); }
	bool IsRegistered() const { return m_link.InList(); }
	zoxLinklist<zoxInterpolantBase>& GetLink() { return m_link; }

protected:
	zoxInterpolantBase() : m_link(this) {}
	~zoxInterpolantBase() = default;

	// Appends to the end of the service's list: the program's service for null.
	void AppendTo(zoxInterpolantManagerLocal* manager);

private:
	zoxLinklist<zoxInterpolantBase> m_link;
};

template <typename T>
class zoxInterpolantImpl : public zoxInterpolantBase {
public:
	void SaveValue() override {
		zoxAssert(m_pRefValue);
		if (m_pRefValue) {
			m_previousValue = *m_pRefValue;
		}
	}

	void Reset() override {
		zoxAssert(m_pRefValue);
		if (m_pRefValue) {
			m_previousValue = *m_pRefValue;
			m_displayValue = *m_pRefValue;
		}
	}

	// The owner's registration; see the header comment.
	void Register(const T* liveValue, zoxInterpolantManagerLocal* manager = nullptr) {
		Bind(liveValue);
		AppendTo(manager);
	}
	// Registration without the list: an owner with several interpolants
	// binds each and then appends them all in one go
	// (zoxInterpolantManagerLocal::AddInterpolants).
	void Bind(const T* liveValue) {
		m_pRefValue = liveValue;
		m_previousValue = *liveValue;
		m_displayValue = *liveValue;
	}

	// What drawing shows.
	const T& GetValue() const { return m_displayValue; }
	const T& GetPreviousValue() const { return m_previousValue; }
	const T* GetRefValue() const { return m_pRefValue; }

protected:
	zoxInterpolantImpl() = default;
	// Registered from the start (see Register).
	explicit zoxInterpolantImpl(const T* liveValue, zoxInterpolantManagerLocal* manager = nullptr) {
		Register(liveValue, manager);
	}
	~zoxInterpolantImpl() = default;

	const T* m_pRefValue = nullptr;
	T m_previousValue{};
	T m_displayValue{};
};

template <typename T>
class zoxInterpolant;

template <>
class zoxInterpolant<float> : public zoxInterpolantImpl<float> {
public:
	zoxInterpolant() = default;
	explicit zoxInterpolant(const float* liveValue, zoxInterpolantManagerLocal* manager = nullptr)
		: zoxInterpolantImpl(liveValue, manager) {}
	void Interpolate(float fraction) override {
		m_displayValue = (*m_pRefValue - m_previousValue) * fraction + m_previousValue;
	}
};

template <>
class zoxInterpolant<zoxVec3> : public zoxInterpolantImpl<zoxVec3> {
public:
	zoxInterpolant() = default;
	explicit zoxInterpolant(const zoxVec3* liveValue, zoxInterpolantManagerLocal* manager = nullptr)
		: zoxInterpolantImpl(liveValue, manager) {}
	void Interpolate(float fraction) override {
		m_displayValue = (*m_pRefValue - m_previousValue) * fraction + m_previousValue;
	}
};

template <>
class zoxInterpolant<zoxQuat> : public zoxInterpolantImpl<zoxQuat> {
public:
	zoxInterpolant() = default;
	explicit zoxInterpolant(const zoxQuat* liveValue, zoxInterpolantManagerLocal* manager = nullptr)
		: zoxInterpolantImpl(liveValue, manager) {}
	void Interpolate(float fraction) override;
};

template <>
class zoxInterpolant<zoxAngle> : public zoxInterpolantImpl<zoxAngle> {
public:
	zoxInterpolant() = default;
	explicit zoxInterpolant(const zoxAngle* liveValue, zoxInterpolantManagerLocal* manager = nullptr)
		: zoxInterpolantImpl(liveValue, manager) {}
	void Interpolate(float fraction) override;
};

template <>
class zoxInterpolant<zoxMatrix> : public zoxInterpolantImpl<zoxMatrix> {
public:
	zoxInterpolant() = default;
	explicit zoxInterpolant(const zoxMatrix* liveValue, zoxInterpolantManagerLocal* manager = nullptr)
		: zoxInterpolantImpl(liveValue, manager) {}
	void Interpolate(float fraction) override;
};
