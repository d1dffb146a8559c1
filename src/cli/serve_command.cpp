/*
 * Attaches the serve command: its flags are read back after parsing into webdav::ServeOptions, and
 * the command's status is whatever webdav::RunServe returns. Defaults give port 8090, plain HTTP,
 * writes allowed and the hosts localhost and 127.0.0.1.
 */
#include "cli/serve_command.h"

#include "cli/root.h"
#include "cli/translated_command.h"
#include "webdav/serve.h"

namespace dz::cli {

namespace {

// The options of serve as the command line set them. They are the command's own options, so
// reading them cannot fail.
webdav::ServeOptions ReadServeOptions(const Command& cmd) {
  webdav::ServeOptions options;
  // Each name and type here must match its registration in AddServeCommand; renaming or retyping a
  // flag in one place only breaks this read.
  options.Port = cmd.GetInt("port").value();
  options.Http = cmd.GetBool("http").value();
  options.Cert = cmd.GetString("cert").value();
  options.Key = cmd.GetString("key").value();
  options.Hosts = cmd.GetString("hosts").value();
  options.User = cmd.GetString("user").value();
  options.Pass = cmd.GetString("pass").value();
  options.ReadOnly = cmd.GetBool("read-only").value();
  return options;
}

}  // namespace

void AddServeCommand(Command& root) {
  auto cmd = NewTranslatedCommand(
      "serve", "serve",
      "davezuz serve                           # plain HTTP on 127.0.0.1:8090, this machine only\n"
      "davezuz serve --http=false              # HTTPS with a self-signed certificate\n"
      "davezuz serve --user me --pass secret   # with Basic authentication, reachable from other machines");
  // Listed under the session group of the root's help.
  cmd->GroupID = std::string(kGroupSession);
  auto& flags = cmd->Flags();
  flags.Int("port", 'p', 8090, "Port to listen on");
  // Defaults to true, so TLS is used only with --http=false, as the second example shows.
  flags.Bool("http", 0, true, "Disable TLS and serve plain HTTP");
  flags.String("cert", 0, "", "TLS certificate file (PEM)");
  flags.String("key", 0, "", "TLS private key file (PEM)");
  flags.String("hosts", 0, "localhost,127.0.0.1",
               "Comma-separated hostnames/IPs for self-signed cert (when no cert/key provided)");
  flags.String("user", 0, "", "Basic auth username (optional)");
  flags.String("pass", 0, "", "Basic auth password (optional)");
  flags.Bool("read-only", 0, false, "Serve in read-only mode (disable write methods)");
  // Options are read from self at run time, after parsing, not when the command is built.
  cmd->Run = [](Command& self, const Args&) -> core::Status { return webdav::RunServe(ReadServeOptions(self)); };
  root.AddCommand(std::move(cmd));
}

}  // namespace dz::cli
