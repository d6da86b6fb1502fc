#pragma once
// A shader manager whose every program exists: one program_t per name, made
// on first load with the name and a log the programs share.
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename program_t>
class ProgramPerNameShaders final : public zoxRHIShaderManager {
public:
	explicit ProgramPerNameShaders(std::vector<std::string>& log) : m_log(log) {}
	void Init() override {}
	void Shutdown() override {}
	zoxRHIShader* LoadShaderProgram(const char* name) override {
		std::unique_ptr<program_t>& slot = programs[name];
		if (!slot) {
			slot = std::make_unique<program_t>(name, m_log);
		}
		return slot.get();
	}
	bool SetDefaultShaders() override { return true; }
	bool HasCurrentProgram() override { return true; }

	std::map<std::string, std::unique_ptr<program_t>> programs;

private:
	std::vector<std::string>& m_log;
};
