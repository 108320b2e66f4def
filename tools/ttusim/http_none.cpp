// The live page when ttusim is built without cpp-httplib: --http is refused.
#include "http_server.h"

namespace ttusim {

struct HttpServer::Impl {};

HttpServer::HttpServer(Context &, Control &, std::vector<Module *>) {}
HttpServer::~HttpServer() = default;

bool HttpServer::start(const std::string &, int, std::string *error) {
  *error = "this ttusim was built without HTTP support (cpp-httplib missing)";
  return false;
}

std::string HttpServer::url() const { return std::string(); }
void HttpServer::stop() {}

}  // namespace ttusim
