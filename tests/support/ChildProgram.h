#pragma once
// A program a test runs beside itself, with pipes for its input and output:
// the test writes its input lines and waits on the lines it prints, never
// on time. The bound on a wait is generous: a passing run on a loaded
// machine never reaches it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ChildProgram {
public:
	static constexpr int WAIT_MS = 30000;

	// environment: "NAME=value" entries added to the test's own; folder: the
	// working folder (empty: the test's).
	ChildProgram(const char* path, const std::vector<std::string>& arguments,
		const std::vector<std::string>& environment = {}, const std::filesystem::path& folder = {}) {
		int in[2];
		int out[2];
		if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
			return;
		}
		m_pid = fork();
		if (m_pid == 0) {
			dup2(in[0], STDIN_FILENO);
			dup2(out[1], STDOUT_FILENO);
			if (!folder.empty() && chdir(folder.c_str()) != 0) {
				_exit(126);
			}
			for (const std::string& variable : environment) {
				putenv(const_cast<char*>(variable.c_str()));
			}
			std::vector<char*> line = {const_cast<char*>(path)};
			for (const std::string& argument : arguments) {
				line.push_back(const_cast<char*>(argument.c_str()));
			}
			line.push_back(nullptr);
			execv(path, line.data());
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		m_input = in[1];
		m_output = out[0];
	}
	~ChildProgram() {
		if (m_pid > 0 && !m_bEnded) {
			kill(m_pid, SIGKILL);
			waitpid(m_pid, nullptr, 0);
		}
		close(m_input);
		close(m_output);
	}
	ChildProgram(const ChildProgram&) = delete;
	ChildProgram& operator=(const ChildProgram&) = delete;

	void Write(const std::string& text) const {
		ASSERT_EQ(write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
	}
	// The next line printed, without its end; empty once the program ended
	// or when nothing came within the bound.
	std::string Line() {
		std::string line;
		NextLine(Deadline(), line);
		return line;
	}
	// Reads lines until one starts with prefix: that line, or empty when the
	// program ended or no such line came within the bound.
	std::string WaitFor(const std::string& prefix) {
		const auto deadline = Deadline();
		std::string line;
		while (NextLine(deadline, line)) {
			if (line.rfind(prefix, 0) == 0) {
				return line;
			}
		}
		return std::string();
	}
	// Sends the program a signal, as a host's terminal or service manager would.
	void Signal(int number) const { kill(m_pid, number); }
	// Everything read so far.
	const std::string& Seen() const { return m_seen; }
	// Waits for the program to end: its exit status, -1 when it did not exit.
	int Status() {
		int status = 0;
		waitpid(m_pid, &status, 0);
		m_bEnded = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

private:
	using clock_t = std::chrono::steady_clock;
	static clock_t::time_point Deadline() { return clock_t::now() + std::chrono::milliseconds(WAIT_MS); }
	// False once the program ended or the deadline passed.
	bool NextLine(clock_t::time_point deadline, std::string& line) {
		for (;;) {
			const size_t end = m_pending.find('\n');
			if (end != std::string::npos) {
				line = m_pending.substr(0, end);
				m_pending.erase(0, end + 1);
				m_seen += line + "\n";
				return true;
			}
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_t::now());
			pollfd entry{m_output, POLLIN, 0};
			char chunk[1024];
			ssize_t got = 0;
			if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) != 1 ||
				(got = read(m_output, chunk, sizeof(chunk))) <= 0) {
				line.clear();
				return false;
			}
			m_pending.append(chunk, static_cast<size_t>(got));
		}
	}

	pid_t m_pid = -1;
	int m_input = -1;
	int m_output = -1;
	bool m_bEnded = false;
	std::string m_pending;
	std::string m_seen;
};
