# Turns a manual page written in a small Markdown-like source into man(7) roff:
#   awk -v version=0.9.0 -f md2roff.awk hex.1.md > hex.1
# The source:
#   % NAME SECTION          first line: the page's title and section
#   # HEADING               a section; "## Heading" a subsection
#   TERM                    a line followed by lines indented four spaces is a tagged
#       DEFINITION          paragraph: the term, then its text
#   - ITEM                  a bullet item
#   ```                     lines between two such fences are shown as they are
#   `text`                  bold (commands, options, files as typed); *text* italic (values)
# Other lines are running text; a blank line ends a paragraph.

function escape(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    return text
}

function inline(text,    out, piece, closing) {
    text = escape(text)
    out = ""
    while (match(text, /`[^`]*`|\*[^*]+\*/)) {
        piece = substr(text, RSTART + 1, RLENGTH - 2)
        closing = substr(text, RSTART, 1) == "`" ? "\\fB" : "\\fI"
        # \% keeps a path or an option from being hyphenated at a line's end.
        out = out substr(text, 1, RSTART - 1) closing "\\%" piece "\\fR"
        text = substr(text, RSTART + RLENGTH)
    }
    return guard(out text)
}

# A line that starts with a dot or an apostrophe would be read as a request.
function guard(text) {
    return text ~ /^[.']/ ? "\\&" text : text
}

function indented(text) { return text ~ /^    [^ ]/ }

{ lines[++count] = $0 }

END {
    split(lines[1], title, " ")
    printf ".TH %s %s \"\" \"hexwrite %s\" \"User Commands\"\n", toupper(title[2]), title[3], version
    fenced = 0
    for (i = 2; i <= count; ++i) {
        line = lines[i]
        if (line ~ /^```/) {
            print fenced ? ".fi\n.RE" : ".PP\n.RS 4\n.nf"
            fenced = !fenced
        } else if (fenced) {
            print guard(escape(line))
        } else if (line ~ /^## /) {
            print ".SS " escape(substr(line, 4))
            paragraph = 0
        } else if (line ~ /^# /) {
            print ".SH " escape(substr(line, 3))
            paragraph = 0
        } else if (line ~ /^[ \t]*$/) {
            paragraph = 1
        } else if (line ~ /^- /) {
            print ".IP \\(bu 2"
            print inline(substr(line, 3))
            paragraph = 0
        } else if (indented(line)) {
            sub(/^ +/, "", line)
            print inline(line)
        } else if (i < count && indented(lines[i + 1])) {
            print ".TP"
            print inline(line)
            paragraph = 0
        } else {
            if (paragraph)
                print ".PP"
            print inline(line)
            paragraph = 0
        }
    }
    if (fenced)
        print ".fi\n.RE"
}
