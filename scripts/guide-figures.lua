-- SPDX-License-Identifier: GPL-2.0-or-later
-- A picture alone in its paragraph becomes a figure whose caption, its alt
-- text, shows below it.  Pandoc's HTML writer makes that figure of an image
-- titled "fig:"; its GitHub-flavoured reader does not mark them itself.
function Para(paragraph)
  if #paragraph.content == 1 and paragraph.content[1].t == "Image" then
    local picture = paragraph.content[1]
    picture.title = "fig:" .. picture.title
    return pandoc.Para({picture})
  end
end
