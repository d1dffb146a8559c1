/*
 * Builds a command whose help texts are looked up once, at creation, so the language active then
 * decides them for good.
 */
#include "cli/translated_command.h"

#include "core/i18n.h"

namespace dz::cli {

std::unique_ptr<Command> NewTranslatedCommand(std::string use, std::string_view name, std::string example) {
  auto cmd = std::make_unique<Command>();
  cmd->Use = std::move(use);
  cmd->Short = core::i18n::T(std::string(name) + "_short");
  cmd->Long = core::i18n::T(std::string(name) + "_long");
  cmd->Example = std::move(example);
  return cmd;
}

}  // namespace dz::cli
