#pragma once
/*
  zoxException: the engine's exception, a formatted message in a fixed
  1024-byte array (at most 1023 characters, always terminated; a longer text
  is cut). It owns no heap memory, so throwing it never allocates and a
  message survives the unwinding of whatever built it.

  Thrown by value and caught by reference. Errors raised on the game thread
  outside a level's own error handling travel this way (GameThreadError of the
  engine); the game thread catches them and the main thread ends the program.
  Any thread may throw one.
*/
#include <cstddef>
#include <cstring>

class zoxException {
public:
	static constexpr size_t MESSAGE_SIZE = 1024;

	explicit zoxException(const char* text = nullptr) {
		if (!text) {
			m_message[0] = '\0';
			return;
		}
		const size_t length = strnlen(text, MESSAGE_SIZE - 1);
		std::memcpy(m_message, text, length);
		m_message[length] = '\0';
	}

	const char* GetMessage() const { return m_message; }

private:
	char m_message[MESSAGE_SIZE];
};
