#pragma once
// The style every page starts from (litehtml ships none): which elements are blocks, the
// spacing of paragraphs, headings and lists, links, buttons, tables, and pictures that never
// grow wider than the page.

namespace kit {

const char* masterStylesheet();

}  // namespace kit
