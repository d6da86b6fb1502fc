#pragma once
// A setting holds the test's value for the scope's lifetime; the text it had
// before is put back when the scope ends, also when a failed assertion ends
// the test early. Reached by the variable or by its name through the
// manager; a name no variable has throws, so the test stops there with the
// name in its failure instead of running on without the setting.
//
// A scope stores one way, its own value, every later Store and the put-back:
// FORCE (the default) stores the text as given, no range and no change
// callback, as a test setting up its state wants; SET goes through the
// variable's range and change callback, for a test of what a change sets
// off. A put-back the variable refuses (a network rule) fails the test: the
// next one would read the value.
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

class ScopedSetting {
public:
	enum class store_e { FORCE, SET };

	// Keeps the value to put back; the test stores through Store.
	explicit ScopedSetting(zoxCvar& variable, store_e store = store_e::FORCE)
		: m_variable(variable), m_saved(variable.GetString().c_str()), m_store(store) {}
	explicit ScopedSetting(const char* name, store_e store = store_e::FORCE) : ScopedSetting(Find(name), store) {}
	ScopedSetting(zoxCvar& variable, const char* value, store_e store = store_e::FORCE)
		: ScopedSetting(variable, store) {
		Store(value);
	}
	ScopedSetting(zoxCvar& variable, int32_t value, store_e store = store_e::FORCE) : ScopedSetting(variable, store) {
		Store(value);
	}
	ScopedSetting(const char* name, const char* value, store_e store = store_e::FORCE)
		: ScopedSetting(Find(name), value, store) {}
	ScopedSetting(const char* name, int32_t value, store_e store = store_e::FORCE)
		: ScopedSetting(Find(name), value, store) {}

	~ScopedSetting() {
		Store(m_saved.c_str());
		// A virtual variable's text is its owner's to format.
		if (!m_variable.IsVirtual() && m_saved != m_variable.GetString().c_str()) {
			ADD_FAILURE() << m_variable.GetName() << " was not put back to \"" << m_saved << "\": it reads \""
						  << m_variable.GetString().c_str() << "\"";
		}
	}
	ScopedSetting(const ScopedSetting&) = delete;
	ScopedSetting& operator=(const ScopedSetting&) = delete;

	void Store(const char* text) { m_store == store_e::SET ? m_variable.Set(text) : m_variable.Force(text); }
	void Store(int32_t value) { m_store == store_e::SET ? m_variable.Set(value) : m_variable.Force(value); }

	zoxCvar& operator*() const { return m_variable; }
	zoxCvar* operator->() const { return &m_variable; }
	// The text the scope puts back.
	const std::string& Saved() const { return m_saved; }

	static zoxCvar& Find(const char* name) {
		zoxCvar* variable = zox::cCvars->Get(name);
		if (variable == nullptr) {
			throw std::invalid_argument(std::string("no setting named \"") + name + "\"");
		}
		return *variable;
	}

private:
	zoxCvar& m_variable;
	const std::string m_saved;
	const store_e m_store;
};
