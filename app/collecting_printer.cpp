/*
 * Holds a job's raw bytes until the job ends and only then turns them into text, so an abandoned
 * job leaves no trace in text_.
 */
#include "app/collecting_printer.h"

void CollectingPrinter::write(std::string_view bytes, std::string_view) { openJob_.append(bytes); }

void CollectingPrinter::endJob() {
  std::string_view rest = openJob_;
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    // A last line without CR LF gives npos: it is taken whole and rest becomes empty, which ends
    // the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    text_.append(line);
    text_ += '\n';
  }
  openJob_.clear();
}

void CollectingPrinter::abandonJob() { openJob_.clear(); }
