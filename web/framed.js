// Inside another site's frame the game does not start: a page around it could
// show a link of its own choosing in its address, lay itself over the
// terminal, or take the keys meant for it. (A host may forbid frames by a
// header; this holds where none does.) The page says so, and offers itself
// in a tab of its own, at its address without any link.
document.documentElement.classList.add('ready', 'framed');
document.getElementById('own-tab').href = location.href.split('#')[0];
document.getElementById('framed').hidden = false;
