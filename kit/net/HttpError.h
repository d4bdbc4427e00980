#pragma once
// A failed HTTP exchange. Codes are fixed values of the URL-loading error domain (negative
// numbers, one per cause), so screens can test `error.code == URLError::TimedOut`.

#include <string>

namespace kit {

struct URLError {
  enum Code : int {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    HTTPTooManyRedirects = -1007,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,         // an HTTP status of 400 or more
    CannotDecodeContentData = -1016,   // an answer label the reader does not accept, bad encoding
    DataLengthExceedsMaximum = -1103,  // an answer body longer than its limit (BodyLimits)
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
  };
};

// The JSON reader's own code for a body that does not parse, apart from the URL-loading codes.
inline constexpr int kJsonReadingErrorCode = 3840;

struct HttpError {
  int code = URLError::Unknown;
  // The address that failed (after redirects, the last one asked).
  std::string failingURL;
  // English description for logs; never shown to the member.
  std::string message;
  // The answer's HTTP status when one arrived, else 0.
  int statusCode = 0;
};

}  // namespace kit
