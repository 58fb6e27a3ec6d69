// orvnotify oauth login: the device authorization grant (RFC 8628) that stores a refresh
// token for `orvnotify mail --oauth-refresh-token-file`.
#include <cstdio>
#include <cstring>
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "OAuthProviders.hpp"
#include "OAuthTokenOptions.hpp"
#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_oauth.h"

namespace {

// Runs a device sign-in from the command line and leaves the refresh token in a file the user
// names. RunOAuth picks the subcommand and hands login to the shared dispatcher, which gets
// RunLogin through kLogin. RunLogin merges provider defaults with explicit options, refuses
// missing values before any request goes out, and then makes one library call that covers the
// whole grant. During that call the library calls back into Prompt, and the two share only the
// json flag, passed as the context pointer.
constexpr int kRequestTimeout = 30;  // each request to an endpoint (s)

// Where the user is told what to do: standard output, or standard error when standard
// output carries the --json object.
void Prompt(void* context, const char* uri, const char* code, const char* complete) {
  // The context is the address of RunLogin's local json flag, so it must go on pointing to a bool
  // for as long as the login call runs.
  std::FILE* out = *static_cast<bool*>(context) ? stderr : stdout;
  std::fprintf(out, "To sign in, open %s and enter the code %s\n", uri, code);
  if (complete != nullptr && *complete != '\0') std::fprintf(out, "(or open %s)\n", complete);
  std::fprintf(out, "Waiting for the sign-in...\n");
  // Standard output is usually fully buffered when it is a pipe or a file; without the flush the
  // code could stay unseen while the login waits for it to be entered.
  std::fflush(out);
}

int RunLogin(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  // Without --oauth-provider this is a default-constructed provider, whose fields serve as the
  // fallbacks below. An explicit option wins over the provider's value, and the missing-URL checks
  // look at the merged result.
  const cli::OAuthProvider provider =
      args.Has("oauth-provider") ? cli::FindOAuthProvider(args.Get("oauth-provider")) : cli::OAuthProvider();
  const std::string deviceUrl = args.Get("device-url", provider.deviceUrl);
  const std::string tokenUrl = args.Get("token-url", provider.tokenUrl);
  const std::string scope = args.Get("scope", provider.mailScope);
  if (deviceUrl.empty()) throw cli::UsageError("--device-url is missing (or --oauth-provider)");
  if (tokenUrl.empty()) throw cli::UsageError("--token-url is missing (or --oauth-provider)");
  if (!args.Has("client-id")) throw cli::UsageError("--client-id is missing");
  if (!args.Has("refresh-token-file")) throw cli::UsageError("--refresh-token-file is missing");
  call.TrustCertificates(args);
  // The proxy is chosen by the token URL alone, and this one choice goes to the library for the
  // whole login.
  const cli::WebProxy proxy = cli::EndpointProxy(args, tokenUrl);
  // extras holds bare pointers into secretFile and proxy, so both must stay alive and unchanged
  // until OAuthDeviceLogin returns.
  const std::string secretFile = args.Get("client-secret-file");
  ORV_OAuthToken extras{};
  extras.clientSecretFile = secretFile.empty() ? nullptr : secretFile.c_str();
  extras.proxyType = proxy.type;
  extras.proxyHost = proxy.host.c_str();
  extras.proxyPort = proxy.port;
  extras.proxyUser = proxy.user.c_str();
  extras.proxyPassword = proxy.password.c_str();
  bool json = call.Json();
  char error[512] = "";
  // The time-out goes over in milliseconds, so 30 seconds becomes 30000. An empty scope is passed
  // as null, not as an empty string.
  const int rc = OAuthDeviceLogin(deviceUrl.c_str(), tokenUrl.c_str(), args.Get("client-id").c_str(),
                                  scope.empty() ? nullptr : scope.c_str(), args.Get("refresh-token-file").c_str(),
                                  &extras, Prompt, &json, call.TimeoutSeconds() * 1000, error, sizeof error);
  if (rc == ORV_OK) {
    call.Extras().Add("refresh_token_file", args.Get("refresh-token-file"));
    if (!json) std::printf("Signed in; the refresh token is in %s\n", args.Get("refresh-token-file").c_str());
  }
  return call.Finish(rc, cli::ExitStatusFor(rc), error);
}

const cli::Command kLogin{
    "oauth login",
    "sign in on another device and store an OAuth2 refresh token",
    "--device-url URL --token-url URL --client-id ID --refresh-token-file FILE [options]",
    "Runs the OAuth2 device authorization grant (RFC 8628): prints the address to open and\n"
    "the code to enter there, waits while the sign-in is pending (slower when the endpoint\n"
    "asks), and stores the refresh token in FILE (mode 0600) for\n"
    "'orvnotify mail --oauth-refresh-token-file FILE'. --oauth-provider fills in the\n"
    "endpoints and the mail scope of a provider; the explicit options take their place.\n",
    {{"device-url", 0, "URL", "the device authorization endpoint"},
     {"token-url", 0, "URL", "the token endpoint"},
     {"client-id", 0, "ID", "the OAuth2 client id"},
     {"client-secret-file", 0, "FILE", "the client secret (first line), for a confidential client"},
     {"scope", 0, "SCOPE", "the scope asked for"},
     {"refresh-token-file", 0, "FILE", "where the refresh token is stored (mode 0600)"},
     {"oauth-provider", 0, "NAME", "microsoft or google: their endpoints and mail scope"},
     {"cacert", 0, "FILE", "trust the CA certificates in FILE (PEM) instead of the system store"}},
    kRequestTimeout,
    RunLogin};

void PrintOAuthHelp() {
  std::fprintf(stderr,
               "Usage: orvnotify oauth login --device-url URL --token-url URL --client-id ID\n"
               "                             --refresh-token-file FILE [options]\n\n"
               "OAuth2 for the mail command's XOAUTH2 and OAUTHBEARER logins.\n"
               "'orvnotify oauth login --help' tells more.\n");
}

int RunOAuth(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintOAuthHelp();
    return argc < 2 ? cli::kExitUsage : cli::kExitOk;
  }
  // Moving argv by one makes "login" the element at index 0, where a program name would stand, so
  // the login options start at index 1.
  if (std::strcmp(argv[1], "login") == 0) return cli::Dispatch(kLogin, argc - 1, argv + 1);
  std::fprintf(stderr, "orvnotify: oauth: unknown subcommand '%s'\nTry 'orvnotify oauth --help'.\n", argv[1]);
  return cli::kExitUsage;
}

const cli::CommandGroup kOAuth{"oauth", "OAuth2 sign-in for the mail logins (login)", RunOAuth};
const cli::GroupRegistration kRegistration(kOAuth);

}  // namespace
