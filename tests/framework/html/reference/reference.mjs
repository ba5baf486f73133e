// What the reference HTML parser and selector engine make of the test corpus, for the HTML tests to
// compare with the client's own parser and matcher.
//   node reference.mjs <request.json>
// The request names the corpus folder, the files below it and the selectors; the answer on standard
// output is JSON:
//   { "trees": { "<file>": "<tree text>" }, "selections": { "<file>": { "<selector>": [indexes] | null } } }
// A tree text has one line per node, two spaces per depth: an element is its tag followed by
// ' name="value"' per attribute in name order, a text node '#text "text"', a comment
// '#comment "text"', strings written as JSON strings; text nodes of white space only are left out.
// A selection lists the matched elements by their position in document order, or is null when the
// engine refuses the selector.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseFragment } from 'parse5';
import { adapter } from 'parse5-htmlparser2-tree-adapter';
import { selectAll } from 'css-select';

const blank = /^[ \t\n\f\r]*$/;
const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

function treeText(nodes, depth, lines) {
  const indent = '  '.repeat(depth);
  for (const node of nodes) {
    if (node.nodeName === '#text') {
      if (!blank.test(node.value)) lines.push(`${indent}#text ${JSON.stringify(node.value)}`);
    } else if (node.nodeName === '#comment') {
      lines.push(`${indent}#comment ${JSON.stringify(node.data)}`);
    } else {
      const attributes = [...node.attrs].sort(byName).map((a) => ` ${a.name}=${JSON.stringify(a.value)}`);
      lines.push(indent + node.tagName + attributes.join(''));
      treeText(node.childNodes, depth + 1, lines);
    }
  }
  return lines;
}

function elementsInOrder(node, out) {
  for (const child of node.children ?? []) {
    if (child.name !== undefined) {
      out.push(child);
      elementsInOrder(child, out);
    }
  }
  return out;
}

const request = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const answer = { trees: {}, selections: {} };
for (const file of request.files) {
  const html = readFileSync(join(request.corpus, file), 'utf8');
  answer.trees[file] = treeText(parseFragment(html).childNodes, 0, []).map((line) => line + '\n').join('');
}
for (const file of request.selectFiles) {
  const html = readFileSync(join(request.corpus, file), 'utf8');
  const root = parseFragment(html, { treeAdapter: adapter });
  const elements = elementsInOrder(root, []);
  const position = new Map(elements.map((element, index) => [element, index]));
  const selections = {};
  for (const selector of request.selectors) {
    try {
      selections[selector] = selectAll(selector, root).map((element) => position.get(element));
    } catch {
      selections[selector] = null;
    }
  }
  answer.selections[file] = selections;
}
process.stdout.write(JSON.stringify(answer));
