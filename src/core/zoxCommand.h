#pragma once
/*
  Console commands and the command executor.

  zoxCommandItem: one named handler without parameters, usually a static
  object next to its handler; its constructor appends it to the registry
  before main runs. Handlers read their arguments back from the registry
  (zox::cCommands->GetArgv) while they run.

  zoxCommand (zox::cCommands): the registry and executor. It is constant-
  initialised, so registrations from static constructors never depend on
  another file's statics. Execute splits a text into commands and arguments:
  - commands end at ";" or a line break, arguments at spaces; double quotes
    group (";" and spaces inside them are kept) and never add an empty
    argument; bytes below 32 and from 128 up are dropped everywhere;
  - a command holds at most 64 arguments (further ones are dropped) and at
    most 1023 stored characters; the 1024th, or a quote left open at a line
    break or the end, is reported and abandons the rest of the text (commands
    before it have run);
  - a command name is matched ignoring ASCII case; when no command has it, a
    console variable's name alone prints the variable and a name with a
    value sets it by name; anything else is reported as unknown.

  Threads: one command runs at a time; the arguments live in the registry.
  Commands run on the main thread during event dispatch (while the game
  thread is idle) and on the thread running start-up or game code. A handler
  may Execute further text (configuration scripts): that reuses the argument
  slots, so a handler reads its arguments before it executes anything (one
  argument handed straight to Execute as the text is copied first). The
  owner is restored for the rest of the outer text after each handler.
*/
#include "framework/zoxArrayFwd.h"

#include <cstdint>

class zoxStr;

class zoxCommandItem {
public:
	using handler_t = void (*)();

	// Appends the item to the registry.
	zoxCommandItem(const char* name, handler_t handler);
	zoxCommandItem(const zoxCommandItem&) = delete;
	zoxCommandItem& operator=(const zoxCommandItem&) = delete;

	void Setup(const char* name, handler_t handler);

	const char* m_pName;
	zoxCommandItem* m_pNext;
	handler_t m_pfnHandler;
	// Created by zoxCommand::Add; deleted with the registry.
	bool m_bAllocated;

private:
	friend class zoxCommand;
	// Run-time items, without registering.
	zoxCommandItem() = default;
};

class zoxCommand {
public:
	using handler_t = zoxCommandItem::handler_t;
	// Answers whether the key-binding service has an action of that name.
	using actionQuery_t = bool (*)(const char* name);

	static constexpr int32_t MAX_ARGS = 64;
	static constexpr int32_t ARG_SIZE = 1024;
	// Stored characters of all arguments of one command.
	static constexpr int32_t MAX_COMMAND_CHARS = 1023;

	constexpr zoxCommand() = default;
	~zoxCommand();
	zoxCommand(const zoxCommand&) = delete;
	zoxCommand& operator=(const zoxCommand&) = delete;

	// Runs every command of text. owner: the local player whose binding issued
	// it (0 from the console, configuration files and menus). length: bytes to
	// read, 0 for the text's own length; a negative length runs nothing.
	void Execute(const char* text, int32_t owner = 0, int32_t length = 0);

	int32_t GetArgc() const { return m_iArgc; }
	// An argument that was not given, or an index outside 0-63, reads "".
	const char* GetArgv(int32_t index) const;
	int32_t GetOwner() const { return m_iOwner; }

	// Registers a handler at run time; false (with a warning) when a console
	// variable, a command of exactly that name or an action has the name.
	bool Add(const char* name, handler_t handler);
	// True when the name is free; the same checks and warnings as Add, except
	// for actions.
	bool Verify(const char* name);
	void RegisterCommand(zoxCommandItem* item);
	// Runs the handler named by argument 0; true when a command has the name.
	bool Run();
	void ClearArgv();
	zoxCommandItem* GetFunctions() const { return m_pFirst; }
	// Prints and collects the command names that begin with partial (case
	// counts); true when any matched.
	bool AutoComplete(const char* partial, zoxArray<zoxStr>& names);

	// Installed by the key-binding service; until then no action exists.
	static void SetActionQuery(actionQuery_t query);
	// The query installed; null while none is.
	static actionQuery_t ActionQuery();

private:
	// Ends the command being read: runs it, then forgets its arguments.
	void EndCommand();
	// Forgets the arguments of a command that is abandoned.
	void EndCommandWithoutRunning();

	int32_t m_iArgc = 0;
	char m_argv[MAX_ARGS][ARG_SIZE] = {};
	int32_t m_iOwner = 0;
	zoxCommandItem* m_pFirst = nullptr;
	zoxCommandItem* m_pLast = nullptr;
};

namespace zox {
extern zoxCommand* const cCommands;
}
