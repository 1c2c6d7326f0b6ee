// What the keyboard needs beyond the browser's own: a focused control never hidden under the sticky
// bar, and Space pressing a link that looks like a button, as it presses a button.

// The bar's height, whatever it is at this width and with what it shows now, kept as the root's
// scroll padding: the browser then scrolls whatever takes focus clear of the bar.
export function keepFocusClear(bar) {
  const gap = 8;
  new ResizeObserver(() => document.documentElement.style.setProperty('scroll-padding-top', `${bar.offsetHeight + gap}px`)).observe(bar);
}

// Space on a link acts on release, as on a button, and never scrolls the page.
export function spacePresses(link) {
  link.addEventListener('keydown', (e) => {
    if (e.key === ' ') e.preventDefault();
  });
  link.addEventListener('keyup', (e) => {
    if (e.key === ' ') {
      e.preventDefault();
      link.click();
    }
  });
}
