// Spooler back end for CUPS (libcups, IPP/2.0 RFC 8011): Create-Job, then the PDF as the
// document of Send-Document, streamed while the pages are drawn.
#include <cups/cups.h>

#include <cstring>

#include "modules/print/Spooler.hpp"

namespace spooler {

namespace {

// Lists CUPS queues and streams one PDF per job to a queue. OpenCupsQueue connects, looks up the
// queue, reads its default media and hands the same connection to a CupsJob. The job then needs
// Start, any number of Write calls and Finish, in that order, all on that connection. Failures
// leave the libcups status in LastError, and a job created but not finished is cancelled on
// destruction over a new connection.
http_t* ConnectServer() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kServerTimeoutSeconds * 1000, nullptr);
  if (http) httpSetTimeout(http, kServerTimeoutSeconds, nullptr, nullptr);
  return http;
}

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

// The queue's default media: its IPP media-default with margins, else its "media"
// option, else A4.
SpoolMedia DefaultMedia(http_t* http, cups_dest_t* dest) {
  SpoolMedia media;
  if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest)) {
    cups_size_t size;
    // libcups also counts in hundredths of a millimetre, so the sizes are copied unchanged.
    bool found = cupsGetDestMediaDefault(http, dest, info, 0, &size) != 0;
    cupsFreeDestInfo(info);
    if (found && size.width > 0 && size.length > 0) {
      media.width = size.width;
      media.length = size.length;
      media.left = size.left;
      media.right = size.right;
      media.top = size.top;
      media.bottom = size.bottom;
      return media;
    }
  }
  if (const char* name = cupsGetOption("media", dest->num_options, dest->options)) {
    // The option may use any of three naming schemes, tried in turn: the PWG name iso_a4_210x297mm
    // gives 21000 by 29700. The entry belongs to libcups and is not freed. This route knows no
    // margins, so they stay 0.
    pwg_media_t* pwg = pwgMediaForPWG(name);
    if (!pwg) pwg = pwgMediaForLegacy(name);
    if (!pwg) pwg = pwgMediaForPPD(name);
    if (pwg && pwg->width > 0 && pwg->length > 0) {
      media.width = pwg->width;
      media.length = pwg->length;
    }
  }
  return media;
}

// m_jobId above 0 means the server holds a job, and m_finished that its document was accepted.
// Between the two, the destructor has a job to cancel, including when Start created the job but
// could not open the document.
class CupsJob : public SpoolJob {
 public:
  CupsJob(HttpPtr http, std::string queue, SpoolMedia media)
      : m_http(std::move(http)), m_queue(std::move(queue)), m_media(media) {}

  ~CupsJob() override {
    if (m_jobId <= 0 || m_finished) return;
    // Dropping the connection ends the unfinished document; then cancel the job.
    m_http.reset();
    if (HttpPtr http{ConnectServer()}) cupsCancelJob2(http.get(), m_queue.c_str(), m_jobId, 0);
  }

  const SpoolMedia& Media() const override { return m_media; }

  bool Start(const std::string& title) override {
    m_jobId = cupsCreateJob(m_http.get(), m_queue.c_str(), title.c_str(), 0, nullptr);
    if (m_jobId <= 0) return Failed();
    // The final 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means that the
    // server is ready for data; any other status is a refusal.
    if (cupsStartDocument(m_http.get(), m_queue.c_str(), m_jobId, title.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
      return Failed();
    return true;
  }

  bool Write(const unsigned char* data, size_t size) override {
    if (m_jobId <= 0) return false;
    if (cupsWriteRequestData(m_http.get(), reinterpret_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE)
      return Failed();
    return true;
  }

  bool Finish() override {
    if (m_jobId <= 0) return false;
    if (cupsFinishDocument(m_http.get(), m_queue.c_str()) != IPP_STATUS_OK) return Failed();
    m_finished = true;
    return true;
  }

  int LastError() const override { return m_lastError; }

 private:
  // libcups keeps only the status of the latest request, so this must run directly after the
  // failing call. It returns false for callers to pass on.
  bool Failed() {
    m_lastError = static_cast<int>(cupsLastError());
    return false;
  }

  HttpPtr m_http;
  std::string m_queue;
  SpoolMedia m_media;
  int m_jobId = 0;
  bool m_finished = false;
  int m_lastError = 0;
};

}  // namespace

// Names are appended; the vector is not cleared first.
bool ListCupsQueues(std::vector<std::string>* names) {
  HttpPtr http{ConnectServer()};
  if (!http) return false;
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(http.get(), &dests);
  // No queue at all is an answer too; only a failed exchange is a failure.
  bool ok = count > 0 || cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ||
            cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) names->push_back(dests[i].name);
  cupsFreeDests(count, dests);
  return ok;
}

std::unique_ptr<SpoolJob> OpenCupsQueue(const std::string& name) {
  HttpPtr http{ConnectServer()};
  if (!http) return nullptr;
  cups_dest_t* dest = cupsGetNamedDest(http.get(), name.c_str(), nullptr);
  if (!dest) return nullptr;
  SpoolMedia media = DefaultMedia(http.get(), dest);
  // The media was copied by value, so the destination can be freed before the job is built.
  cupsFreeDests(1, dest);
  return std::make_unique<CupsJob>(std::move(http), name, media);
}

}  // namespace spooler
