// The plug-in's face, drawn as the window draws it: a 760 × 455 panel with a hard shadow
// centred in 900 × 560, two rows of five knobs and the two boxes. Knobs turn by dragging
// (up or right to raise), the wheel or the keyboard; a double click puts one back to its
// default. Every value is snapped to the parameter's step exactly as the plug-in does.
const svgNS = 'http://www.w3.org/2000/svg';
const panel = { x: 70, y: 52, width: 760, height: 455 };
const rotaryStart = 3.9269907;   // 270 degrees clockwise, from lower left through the top
const rotaryEnd = 8.6393795;
const dragPixelsForFullTurn = 250;

const f32 = Math.fround;

// The nearest legal value, in single precision as the plug-in computes it.
export function snapToLegalValue(p, value) {
  if (p.kind === 'choice')
    return Math.min(p.end, Math.max(p.start, Math.round(value)));
  // Every operand a float, every step rounded to float: 0.01 is 0.01f here, as there.
  const start = f32(p.start), end = f32(p.end), interval = f32(p.interval);
  let v = f32(value);
  if (interval > 0)
    v = f32(start + f32(interval * Math.floor(f32(f32(f32(v - start) / interval) + 0.5))));
  return v <= start ? start : (v >= end ? end : v);
}

// Knob travel 0..1 for a value and back, with the parameter's skew.
export function proportionOf(p, value) {
  const linear = Math.min(1, Math.max(0, (value - p.start) / (p.end - p.start)));
  return p.skew === 1 ? linear : Math.pow(linear, p.skew);
}

export function valueAt(p, proportion) {
  const x = Math.min(1, Math.max(0, proportion));
  const linear = p.skew === 1 || x <= 0 ? x : Math.exp(Math.log(x) / p.skew);
  return p.start + (p.end - p.start) * linear;
}

// What the value reads as, for people.
export function valueText(p, value) {
  if (p.kind === 'choice')
    return p.choices[value];
  const digits = p.label === 'Hz' ? (value >= 1000 ? 0 : 1) : 2;
  return `${value.toFixed(digits)}${p.label ? ' ' + p.label : ''}`;
}

function element(name, attributes = {}, parent = null) {
  const e = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes))
    e.setAttribute(key, value);
  parent?.appendChild(e);
  return e;
}

function text(content, attributes, parent) {
  const e = element('text', { 'text-anchor': 'middle', 'dominant-baseline': 'central', ...attributes }, parent);
  e.textContent = content;
  return e;
}

function drawFrame(svg) {
  const { x, y, width, height } = panel;
  element('rect', { x: x + 12, y: y + 12, width, height, rx: 30, class: 'ink' }, svg);
  element('rect', { x, y, width, height, rx: 30, class: 'panel' }, svg);
  text('VORNELLE FILTERS', { x: x + width / 2, y: y + 20 + 29, class: 'title' }, svg);
  element('line', { x1: x + 54, y1: y + 84, x2: x + 706, y2: y + 84, class: 'rule' }, svg);
}

// One knob: an 80 × 80 area whose circle (76 across) holds a face and a pointer dot.
class Knob {
  constructor(svg, p, caption, left, top, onChange) {
    this.p = p;
    this.onChange = onChange;
    const d = 76;
    this.centre = { x: left + 16 + 40, y: top + 40 };
    this.group = element('g', {
      class: 'knob', tabindex: 0, role: 'slider', 'aria-label': caption,
      'aria-valuemin': p.start, 'aria-valuemax': p.end, 'data-id': p.id,
    }, svg);
    this.tooltip = element('title', {}, this.group);
    element('circle', { cx: this.centre.x, cy: this.centre.y, r: d / 2, class: 'ink' }, this.group);
    const face = d - 2 * 0.2 * d;
    element('circle', { cx: this.centre.x, cy: this.centre.y, r: face / 2, class: 'face' }, this.group);
    this.radius = 0.34 * face;
    this.dot = element('circle', { r: 5.5, class: 'ink' }, this.group);
    text(caption, { x: left + 56, y: top + 83 + 13, class: 'caption' }, svg);
    this.listen();
  }

  show(value) {
    this.value = value;
    const angle = rotaryStart + proportionOf(this.p, value) * (rotaryEnd - rotaryStart);
    this.dot.setAttribute('cx', this.centre.x + this.radius * Math.sin(angle));
    this.dot.setAttribute('cy', this.centre.y - this.radius * Math.cos(angle));
    const shown = valueText(this.p, value);
    this.group.setAttribute('aria-valuenow', value);
    this.group.setAttribute('aria-valuetext', shown);
    this.tooltip.textContent = `${this.p.name}: ${shown}`;
  }

  set(value) {
    const v = snapToLegalValue(this.p, value);
    if (v !== this.value) {
      this.show(v);
      this.onChange(this.p.id, v);
    }
  }

  nudge(proportionStep) {
    this.set(valueAt(this.p, proportionOf(this.p, this.value) + proportionStep));
  }

  listen() {
    const g = this.group;
    let drag = null;
    g.addEventListener('pointerdown', event => {
      g.setPointerCapture(event.pointerId);
      g.focus();
      drag = { x: event.clientX, y: event.clientY, from: proportionOf(this.p, this.value) };
      event.preventDefault();
    });
    g.addEventListener('pointermove', event => {
      if (!drag)
        return;
      const travel = (event.clientX - drag.x) - (event.clientY - drag.y);
      this.set(valueAt(this.p, drag.from + travel / dragPixelsForFullTurn));
    });
    const endDrag = () => { drag = null; };
    g.addEventListener('pointerup', endDrag);
    g.addEventListener('pointercancel', endDrag);
    g.addEventListener('dblclick', () => this.set(this.p.default));
    g.addEventListener('wheel', event => {
      event.preventDefault();
      this.nudge(event.deltaY < 0 ? 0.01 : -0.01);
    }, { passive: false });
    g.addEventListener('keydown', event => {
      const steps = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01, PageUp: 0.1, PageDown: -0.1 };
      if (event.key in steps)
        this.nudge(steps[event.key]);
      else if (event.key === 'Home')
        this.set(this.p.start);
      else if (event.key === 'End')
        this.set(this.p.end);
      else
        return;
      event.preventDefault();
    });
  }
}

// The two boxes: drawn like the window's, with the browser's own list over them.
class ChoiceBox {
  constructor(container, svg, p, left, top, onChange) {
    this.p = p;
    const width = 285, height = 38;
    element('rect', { x: left + 1, y: top + 1, width: width - 2, height: height - 2, rx: 12, class: 'box' }, svg);
    const ax = left + width - 17, ay = top + height * 0.52;
    element('polyline', { points: `${ax - 5},${ay - 3} ${ax},${ay + 3} ${ax + 5},${ay - 3}`, class: 'chevron' }, svg);
    this.label = text('', { x: left + width / 2, y: top + height / 2, class: 'item' }, svg);

    this.select = document.createElement('select');
    this.select.setAttribute('aria-label', p.name);
    this.select.dataset.id = p.id;
    p.items.forEach((item, index) => this.select.add(new Option(item, String(index))));
    Object.assign(this.select.style, {
      left: `${left / 9}%`, top: `${top / 5.6}%`, width: `${width / 9}%`, height: `${height / 5.6}%`,
    });
    container.appendChild(this.select);
    this.select.addEventListener('change', () => {
      this.show(Number(this.select.value));
      onChange(p.id, this.value);
    });
  }

  show(index) {
    this.value = index;
    this.select.value = String(index);
    this.label.textContent = this.p.items[index];
  }
}

// Draws the face into `container` and reports every change as onChange(id, value).
export function createPanel(container, controls, onChange) {
  const svg = element('svg', { viewBox: '0 0 900 560', class: 'face-drawing', 'aria-hidden': 'false' });
  container.appendChild(svg);
  drawFrame(svg);

  const byId = Object.fromEntries(controls.parameters.map(p => [p.id, p]));
  const widgets = {};
  controls.knobOrder.forEach((id, i) => {
    const column = i % 5, row = Math.floor(i / 5);
    const left = panel.x + 36 + 144 * column;
    const top = panel.y + (row === 0 ? 107 : 253);
    widgets[id] = new Knob(svg, byId[id], byId[id].caption, left, top, onChange);
  });
  const choices = controls.parameters.filter(p => p.kind === 'choice');
  choices.forEach((p, i) => {
    widgets[p.id] = new ChoiceBox(container, svg, p, panel.x + (i === 0 ? 74 : 401), panel.y + 374, onChange);
  });
  for (const p of controls.parameters)
    widgets[p.id].show(p.default);

  return {
    // Sets a control without reporting it back; returns the value it snapped to.
    set(id, value) {
      const w = widgets[id];
      w.show(snapToLegalValue(w.p, value));
      return w.value;
    },
    value(id) { return widgets[id].value; },
  };
}
