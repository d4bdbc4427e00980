/*
 * Returns the style sheet every page starts from as one raw string literal with static storage, so
 * the pointer stays valid for the whole process and callers must not free it. The sheet hides the
 * head, scripts, styles and hidden inputs, turns the block elements into blocks, and gives
 * paragraphs, headings, lists, tables, links and form controls their default spacing and look.
 */
#include "kit/web/MasterStylesheet.h"

namespace kit {

// The `css` delimiter lets the sheet hold quotes and brackets unescaped. Heading sizes are in em
// of the parent and their margins in em of their own size: an h2 in a 16px body is 1.5 × 16 =
// 24px, and its 0.83em margins come to about 19.9px.
const char* masterStylesheet() {
  return R"css(
html { display: block; }
head, script, style, title, meta, link, base, noscript, template, area, map, param,
datalist { display: none; }
body { display: block; margin: 8px; line-height: 1.5; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt,
fieldset, figcaption, figure, footer, form, header, hgroup, legend, main, menu, nav, ol, p,
pre, section, summary, ul { display: block; }
p, blockquote, figure, dl, ol, ul, menu, dir, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
center { text-align: center; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
a { color: #0066cc; text-decoration: underline; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
li { display: list-item; }
hr { display: block; height: 0; border-top: 1px solid #cccccc; margin-top: 0.5em;
     margin-bottom: 0.5em; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; vertical-align: middle; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
img, video { display: inline-block; max-width: 100%; }
button { display: inline-block; padding: 2px 6px; border: 1px solid #999999;
         background-color: #efefef; color: #000000; text-align: center; }
input, select, textarea { display: inline-block; border: 1px solid #999999; padding: 1px; }
input[type=hidden] { display: none; }
)css";
}

}  // namespace kit
